/*
 * Looks up the particle component, then leaves the wait and the destruction to a routine.
 */
#include "game/shell/effect_timer.h"

namespace {
constexpr double kEffectSeconds = 3;  // how long an effect lives
}

void effect_timer::OnFirstFrame() {
  P_S = Object().GetComponent<engine::ParticleEffect>();
  StartRoutine(DestroyLater());
}

engine::Routine effect_timer::DestroyLater() {
  co_await engine::Wait(kEffectSeconds);
  Object().Destroy();
}
