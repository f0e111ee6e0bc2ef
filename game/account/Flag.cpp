/*
 * Hands a pressed flag button's object name to its parent's ReadFlags.
 */
#include "game/account/Flag.h"

#include "game/account/ReadFlags.h"
#include "platform/engine/world.h"

void Flag::Send() {
  engine::Guarded([this] { Object().Parent().Require<ReadFlags>().Send2(Object().Name()); });
}
