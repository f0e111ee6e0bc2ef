#pragma once
// The run's autopilot: looks at the scene as a player looks at the screen
// (the objects ahead of the boat, by tag, and where they are), picks the
// lane that keeps clear of logs, rocks, buffalo, the creature and the banks
// while collecting fish, diamonds and harpoons, and steers there through the
// on-screen controls of the stored control mode, with pointer events.

#include <memory>

#include "platform/engine/engine.h"
#include "platform/input/fingers.h"

namespace app {

class Autopilot {
 public:
  // Steers with the controls of control mode `mode` in the loaded run scene.
  Autopilot(engine::World& world, int mode);
  // Looks and steers; call once per frame, before the frame is stepped.
  void Update();
  // The lane the autopilot last chose (world x).
  float Target() const { return target_; }

 private:
  struct View;
  float ChooseLane(const View& view) const;
  View Look() const;

  engine::World& world_;
  std::shared_ptr<input::Steering> thumb_;
  engine::Obj character_;
  float target_ = 0;
  float last_x_ = 0;
  double last_time_ = -1;
  float sideways_speed_ = 0;
};

}  // namespace app
