/*
 * Waits in a coroutine started on the first frame, then logs and hides the object.
 */
#include "game/shell/HideAfterTime.h"

void HideAfterTime::OnFirstFrame() { StartRoutine(HideLater()); }

engine::Routine HideAfterTime::HideLater() {
  co_await engine::Wait(time);
  GetLog().Info(Object().Name() + " Is Hide!");
  Object().Hide();
}
