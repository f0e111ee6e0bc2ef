#pragma once
// Plays its object's animation at a random speed between 2 and 4.

#include "platform/engine/engine.h"

class chose_r_speed : public engine::Component {
 public:
  float speed = 0;

  void OnFirstFrame() override;

 private:
  engine::Ref<engine::Animator> an;
};
