#pragma once
// A range finder: keeps its part upright and measures, along its forward
// direction, how far the boat is (up to 6 units).

#include "platform/engine/engine.h"

class lidar_leaser : public engine::Component {
 public:
  float dis = 0;              // the last distance measured
  engine::Vec3 postionhit{};  // where the ray met the boat
  engine::Obj _t;             // the part kept upright
  engine::Obj roadblock;      // the boat, once measured

  void OnFrame() override;
};
