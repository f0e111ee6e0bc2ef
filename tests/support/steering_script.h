#pragma once
// A scripted input source: a timeline of steering cues played through a
// thumb, for tests that steer the boat the way a player would (a test-only
// component).

#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/input/fingers.h"

namespace test_support {

struct SteeringCue {
  double at = 0;  // seconds of game time after the script started
  float x = 0;    // the steering held from then on
};

class SteeringScript : public engine::Component {
 public:
  std::vector<SteeringCue> cues;     // in time order
  std::shared_ptr<input::Steering> thumb;   // how the steering reaches the screen

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDisable() override;
  // The steering the script holds now.
  float Current() const { return current_; }

 private:
  double started_ = 0;
  float current_ = 0;
};

}  // namespace test_support
