/*
 * Counts and logs each connection attempt and leaves connected_ as it was.
 */
#include "game/online/MuiltyplayerMode.h"

#include "platform/engine/log.h"

void MuiltyplayerMode::TryConnect() {
  ++connect_attempts;
  GetLog().Info("Connecting to the multiplayer service");
}
