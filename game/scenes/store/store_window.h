#pragma once
// The store window: two pages of buy buttons, one per catalog product, the
// page tabs and the waiting indicator.

#include "game/scenes/single_player.h"

namespace scenes {

// Builds the window "Store" (shown) and the indicator "Wait" (hidden) under
// the scene's canvas and records them and the buy buttons in `scene`;
// returns the window.
engine::Obj BuildStoreWindow(engine::World& world, SinglePlayerScene& scene);

}  // namespace scenes
