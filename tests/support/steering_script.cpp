/*
 * Plays cues against game time counted from the first frame, steering each frame by the last cue
 * due and lifting the thumb when disabled.
 */
#include "tests/support/steering_script.h"

namespace test_support {

void SteeringScript::OnFirstFrame() { started_ = GetTime().time; }

void SteeringScript::OnFrame() {
  const double elapsed = GetTime().time - started_;
  for (const SteeringCue& cue : cues) {
    if (cue.at > elapsed) break;
    current_ = cue.x;
  }
  if (thumb) thumb->Steer(current_);
}

void SteeringScript::OnDisable() {
  if (thumb) thumb->Lift();
}

}  // namespace test_support
