/*
 * Marks the boat as roadblocked before it handles the hit.
 */
#include "game/run/rockroad.h"

#include "game/run/CharacterScript.h"

void rockroad::OnTriggerEnter(engine::Obj other) {
  if (!other.CompareTag("roadblock")) return;
  boat_script->roadblock = true;
  boat_script->Atacked();
}
