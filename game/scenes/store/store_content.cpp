/*
 * Builds the store and bag windows and hides both, so the scene starts with neither open.
 */
#include "game/scenes/single_player.h"
#include "game/scenes/store/store_bag_window.h"
#include "game/scenes/store/store_window.h"

namespace scenes {

void BuildStoreContent(engine::World& world, SinglePlayerScene& scene) {
  BuildStoreWindow(world, scene).Hide();
  BuildBagWindow(world, scene).Hide();
}

}  // namespace scenes
