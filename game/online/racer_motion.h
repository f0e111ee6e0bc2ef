#pragma once
// How a racer moves, the same for the local racer and the opponent's copy,
// which moves between corrections at the owner's speeds.

#include "platform/engine/math.h"

namespace race {

inline constexpr float kForward = 3.5f;   // units a second per unit of speed factor
inline constexpr float kSideways = 2.3f;  // units a second per unit of steering
inline constexpr float kKnockOutSeconds = 5.0f;
inline constexpr double kBoostSeconds = 3.0;

// One physics step of racing (or of the harpoon boost) in the racer's own
// axes: 4.2 units a second forward racing, 7 boosting, and sideways 2.3 x
// the steering x the mode's grip (0.6 racing, 0.7 boosting).
inline engine::Vec3 RacingMove(float dt, float direction, bool boost) {
  const float speed = boost ? 2.0f : 1.2f, grip = boost ? 0.7f : 0.6f;
  return {dt * direction * kSideways * grip, 0, dt * speed * kForward};
}

// One physics step of the coast after the finish: the speed factor runs
// down from 1 by 0.4 a second (it may stop a little below 0).
inline engine::Vec3 CoastMove(float dt, float& time_win) {
  if (time_win >= 0) time_win -= 0.4f * dt;
  return {0, 0, dt * time_win * kForward};
}

}  // namespace race
