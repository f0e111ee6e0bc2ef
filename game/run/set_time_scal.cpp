#include "game/run/set_time_scal.h"

#include "game/run/CharacterScript.h"

// The boat controller on the object tagged "Player".
void set_time_scal::OnFirstFrame() {
  if (engine::Obj player = GetWorld().FindWithTag("Player")) boat_script = player.GetComponent<CharacterScript>();
}

void set_time_scal::OnEnable() { StartRoutine(FreezeNextFrame()); }

void set_time_scal::OnDisable() { GetWorld().SetTimeScale(1); }

engine::Routine set_time_scal::FreezeNextFrame() {
  co_await engine::Wait(0);
  GetWorld().SetTimeScale(0);
}
