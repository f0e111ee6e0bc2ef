#pragma once
// The bag window: the owned items as cards that put the item on when tapped.

#include "game/scenes/single_player.h"

namespace scenes {

// Builds the window "Bag" (shown) under the scene's canvas and records it
// and its controller in `scene`; returns the window.
engine::Obj BuildBagWindow(engine::World& world, SinglePlayerScene& scene);

}  // namespace scenes
