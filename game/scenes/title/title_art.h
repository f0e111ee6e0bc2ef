#pragma once
// The art of the first screens a player meets: the river at dawn seen from
// its bank (with the dressed rider idling in the boat on the title screen)
// and the game's logo, a sun rising over the water under the name.

#include "platform/engine/engine.h"

namespace scenes {

// The river at dawn with its camera; `with_rider` puts the player's dressed
// character in its boat on the water.
void BuildDawnRiver(engine::World& world, bool with_rider);
// The logo under `parent`, centred at `at`, `width` canvas pixels wide.
engine::Obj BuildLogo(engine::World& world, engine::Obj parent, engine::Vec2 at, float width);

}  // namespace scenes
