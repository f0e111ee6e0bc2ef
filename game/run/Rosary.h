#pragma once
// Keeps a hanging item in one pose whatever the boat does.

#include "platform/engine/engine.h"

class Rosary : public engine::Component {
 public:
  engine::Obj _ob;       // the hanging item
  engine::Vec3 test{};   // its pose, Euler angles in degrees

  void OnFrame() override;
};
