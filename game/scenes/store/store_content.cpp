#include "game/account/Database.h"
#include "game/scenes/single_player.h"
#include "game/scenes/store/store_bag_window.h"
#include "game/scenes/store/store_window.h"
#include "game/scenes/ui_builder.h"

namespace scenes {

namespace {

// The menu's button `existing` when the menu made one, else a new one named `name`.
engine::Obj MenuButton(engine::World& world, SinglePlayerScene& scene, engine::Obj existing, const std::string& name,
                       const std::string& caption, engine::Vec2 at) {
  if (existing && existing.GetComponent<engine::Button>()) return existing;
  return ui::Button(world, scene.canvas, name, caption, at, {}, 260, 100);
}

}  // namespace

void BuildStoreContent(engine::World& world, SinglePlayerScene& scene) {
  engine::Obj store = BuildStoreWindow(world, scene);
  engine::Obj bag = BuildBagWindow(world, scene);
  Database* db = scene.database.Get();
  engine::Obj shop_button = MenuButton(world, scene, db ? db->shop : engine::Obj{}, "ShopButton", "Store", {200, 1750});
  engine::Obj bag_button = MenuButton(world, scene, db ? db->bag : engine::Obj{}, "BagButton", "Bag", {540, 1750});
  engine::Ref<opritions> op = scene.op;
  shop_button.Require<engine::Button>().on_click.AddListener([op] { op->ShowStore(); });
  bag_button.Require<engine::Button>().on_click.AddListener([bag] { bag.Show(); });
  store.Hide();
  bag.Hide();
}

}  // namespace scenes
