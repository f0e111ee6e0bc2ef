/*
 * A Player-tagged entrant triggers the hit, but the creature's current target receives it.
 */
#include "game/run/VorkanHit.h"

#include "game/shell/race_hooks.h"
#include "game/run/vorkan_script.h"

void VorkanHit::OnTriggerEnter(engine::Obj other) {
  if (!other.CompareTag("Player")) return;
  auto me = VorkanScript->player.GetComponent<RacerHooks>();
  if (me && me->Enabled()) me->Hitted("Vorkan");
}
