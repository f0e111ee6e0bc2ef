/*
 * Builds the store and bag windows, adds the two buttons that open them, and leaves both hidden.
 * The store opens through `scene.op`, which is copied here and so must be set beforehand; the bag
 * is shown directly.
 */
#include "game/scenes/single_player.h"
#include "game/scenes/store_bag_window.h"
#include "game/scenes/store_window.h"
#include "game/scenes/ui_builder.h"

namespace scenes {

void BuildStoreContent(engine::World& world, SinglePlayerScene& scene) {
  engine::Obj store = BuildStoreWindow(world, scene);
  engine::Obj bag = BuildBagWindow(world, scene);
  engine::Ref<opritions> op = scene.op;
  ui::Button(world, scene.canvas, "shop", "Store", {300, 1800}, [op] { op->ShowStore(); }, 260, 100);
  ui::Button(world, scene.canvas, "bag", "Bag", {780, 1800}, [bag] { bag.Show(); }, 260, 100);
  store.Hide();
  bag.Hide();
}

}  // namespace scenes
