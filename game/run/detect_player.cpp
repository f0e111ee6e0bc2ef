/*
 * Passes the boat's entry on to fly(), which accepts repeated calls.
 */
#include "game/run/detect_player.h"

#include "game/run/Flamingo_Script.h"

void detect_player::OnTriggerEnter(engine::Obj other) {
  if (other.CompareTag("Player")) flamingo->fly();
}
