#pragma once
// The run's autopilot: looks at the scene as a player looks at the screen
// (the objects ahead of the boat, by tag, where they are and how they move;
// the boat's own heading and speed), plans a course down the river that keeps
// clear of logs, rocks, buffalo, the creature and the banks while it gathers
// fish, diamonds and harpoons, and steers along it through the on-screen
// controls of the stored control mode, with pointer events.
//
// Two horizons, as a player has them:
// - the course: a cheapest path over a grid ahead of the boat (rows every
//   half unit down the river, columns every tenth of a unit across), where
//   from one row to the next the boat moves across only as far as it can turn
//   at the speed it is seen going;
// - the hand: each frame it tries a few ways of holding the control over the
//   next 0.6 s, plays each through the handling it has learned from watching
//   the boat (it turns late, and slides sideways while it turns), and keeps
//   the one that stays clear and nearest the course.
// It reacts a little late, like a player.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/input/fingers.h"

namespace drive {

struct AutopilotSkill {
  double reaction_seconds = 0.1;  // between seeing and the thumb moving
  float look_seconds = 2.4f;      // how far ahead the course goes, in seconds of travel
  float creature_reach = 1.9f;    // how near it dares pass the creature (players misjudge its lunge)
};

class Autopilot {
 public:
  // Steers `boat` (the run's "Character" when none is given) with the
  // controls of control mode `mode` in the loaded scene.
  Autopilot(engine::World& world, int mode, AutopilotSkill skill = {}, engine::Obj boat = {});
  // Looks and steers; call once per frame, before the frame is stepped.
  void Update();
  // Lifts the thumb off the controls (to tap a button, say).
  void Lift() {
    if (thumb_) thumb_->Lift();
    pending_.clear();
    held_ = 0;
  }
  // The x the course runs through a little ahead of the boat.
  float Target() const { return target_; }
  // The steering the thumb holds now (-1 to 1).
  float Steering() const { return held_; }

 private:
  struct Thing;
  struct View;
  struct Grid;
  View Look();
  Grid Plan(const View& view) const;
  Grid CostGrid(const View& view) const;
  std::vector<float> CheapestCourse(const View& view, const Grid& grid) const;
  float ChooseSteering(const View& view, const Grid& grid) const;
  void Learn(const View& view);

  engine::World& world_;
  AutopilotSkill skill_;
  bool buttons_ = false;  // the direction buttons: only full left, none, full right
  std::shared_ptr<input::Steering> thumb_;
  engine::Obj character_;
  std::map<std::uint64_t, engine::Vec3> last_seen_;   // where each hazard was last frame
  std::deque<std::pair<double, float>> pending_;      // steering decided, not yet under the thumb
  std::deque<std::pair<double, engine::Vec3>> track_;  // where the boat was, lately
  float course_z0_ = 0;                                // the last course, kept to hold to a decision
  std::vector<float> course_;
  engine::Vec3 velocity_{};
  double last_time_ = -1;
  float sideways_ = 3.6f;  // learned: sideways speed at full steering, straight ahead
  float target_ = 0;
  float held_ = 0;
};

}  // namespace drive
