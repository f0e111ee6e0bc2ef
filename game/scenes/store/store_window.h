#pragma once
// The store window: two pages of buy buttons, one per catalog product, the
// page tabs and the waiting indicator; wires the run manager's store fields.

#include "game/scenes/single_player.h"

namespace scenes {

// Builds the window "Store" (shown) and the indicator "Wait" (hidden) under
// the scene's canvas and hands them to the run manager; returns the window.
engine::Obj BuildStoreWindow(engine::World& world, SinglePlayerScene& scene);

}  // namespace scenes
