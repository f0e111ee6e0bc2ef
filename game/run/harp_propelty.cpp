/*
 * Draws once between 0 and 10 and spawns the pickup from 2 upward.
 */
#include "game/run/harp_propelty.h"

void harp_propelty::OnFirstFrame() {
  _random = GetRandom().Range(0.0f, 10.0f);
  if (_random >= 2) GetWorld().SpawnUnder(Harpcoine, Object());
}
