#include "game/shell/set_time_scal.h"

#include "game/run/CharacterScript.h"

namespace {

// The boat controller on the object tagged "Player", looked up by its type
// name so that the shell does not link the run library.
engine::Ref<CharacterScript> FindBoat(engine::World& world) {
  engine::Obj player = world.FindWithTag("Player");
  if (!player) return {};
  for (engine::Component* c : player.Components())
    if (c->TypeName() == "CharacterScript") return engine::Ref<CharacterScript>(static_cast<CharacterScript*>(c));
  return {};
}

}  // namespace

void set_time_scal::OnFirstFrame() { boat_script = FindBoat(GetWorld()); }

void set_time_scal::OnEnable() { StartRoutine(FreezeNextFrame()); }

void set_time_scal::OnDisable() { GetWorld().SetTimeScale(1); }

engine::Routine set_time_scal::FreezeNextFrame() {
  co_await engine::Wait(0);
  GetWorld().SetTimeScale(0);
}
