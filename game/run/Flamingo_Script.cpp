/*
 * The first fly() call starts a timed flight, and OnFrame then moves the animated body, climbing
 * or level. With still_fly set but no flight begun, only the pose changes.
 */
#include "game/run/Flamingo_Script.h"

namespace {
constexpr double kFlightSeconds = 5;
constexpr float kLevelSpeed = 3;
constexpr float kClimbSpeed = 3;
constexpr float kClimbForward = 2.5f;
}  // namespace

void Flamingo_Script::fly() {
  an->SetBool("Fly", true);
  // Only the first call schedules the destruction; flying must still be false here.
  if (!flying) Object().Destroy(kFlightSeconds);
  flying = true;
}

void Flamingo_Script::OnFrame() {
  if (still_fly) an->SetBool("Fly", true);
  if (!flying) return;
  const float dt = GetTime().DeltaTime();
  engine::Obj body = an->Object();
  if (still_fly) body.Translate({0, 0, kLevelSpeed * dt});
  else body.Translate({0, kClimbSpeed * dt, kClimbForward * dt});
}
