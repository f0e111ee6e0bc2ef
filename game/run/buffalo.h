#pragma once
// A buffalo that walks along its own forward axis: off-line at the run's
// growing buffalo speed, in the online race only once woken.

#include "platform/engine/engine.h"

class opritions;

class buffalo : public engine::Component {
 public:
  float speed = 0;          // the speed used this frame
  bool IsOnline = false;    // set in the scene
  float OnlineSpeed = 0;    // the walking speed in the online race
  bool Walk = false;        // woken by the player; switches the walking animation on

  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  engine::Ref<engine::Animator> an;
  engine::Ref<opritions> op;
};
