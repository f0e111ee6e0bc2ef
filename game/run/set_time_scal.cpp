#include "game/run/set_time_scal.h"

#include "game/run/CharacterScript.h"

// The boat controller on the object tagged "Player".
void set_time_scal::OnFirstFrame() {
  if (engine::Obj player = GetWorld().FindWithTag("Player")) boat_script = player.GetComponent<CharacterScript>();
}

void set_time_scal::OnEnable() {
  scale_when_shown_ = GetWorld().TimeScale();
  StartRoutine(FreezeNextFrame());
}

void set_time_scal::OnDisable() { GetWorld().SetTimeScale(1); }

engine::Routine set_time_scal::FreezeNextFrame() {
  co_await engine::Wait(0);
  // A window's own buttons may have let the game go on within that frame
  // (a pause resumed at once): that choice stands.
  if (GetWorld().TimeScale() != scale_when_shown_) co_return;
  GetWorld().SetTimeScale(0);
}
