/*
 * Lets a routine started on the first frame wait out the delay.
 */
#include "game/shell/delete_after.h"

void delete_after::OnFirstFrame() { StartRoutine(DestroyLater()); }

engine::Routine delete_after::DestroyLater() {
  co_await engine::Wait(Delete_After_);
  Object().Destroy();
}
