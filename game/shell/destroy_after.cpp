#include "game/shell/destroy_after.h"

#include "game/shell/PlayerSet.h"

void destroy_after::OnFrame() {
  if (!PlayerSet::GameStart || destruction_pending_) return;
  destruction_pending_ = true;
  StartRoutine(DestroyLater());
}

void destroy_after::OnDisable() {
  // Hiding the object ends its routines; disabling only this component does not.
  if (!Object().IsShownInHierarchy()) destruction_pending_ = false;
}

engine::Routine destroy_after::DestroyLater() {
  co_await engine::Wait(times);
  Object().Destroy();
}
