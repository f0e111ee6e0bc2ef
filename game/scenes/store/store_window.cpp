#include "game/scenes/store/store_window.h"

#include "game/account/Database.h"
#include "game/appearance/Product_Item.h"
#include "game/appearance/ShopScript.h"
#include "game/scenes/icons.h"
#include "game/scenes/store/item_cards.h"
#include "game/scenes/store/store_catalog.h"
#include "game/scenes/ui_builder.h"

namespace scenes {

namespace {

// Cards in four columns under the tabs.
constexpr float kFirstRow = 600;
constexpr float kFirstColumn = 540 - 1.5f * kCardStep;

// One page of cards for the catalog entries of page `page`, each a buy
// button recorded as an offer of the scene.
engine::Obj BuildPage(engine::World& world, engine::Obj window, int page, const std::string& name,
                      std::vector<StoreOffer>& offers) {
  engine::Obj root = world.CreateObject(name, window);
  int slot = 0;
  for (const CatalogEntry& entry : StoreCatalog()) {
    if (entry.page != page) continue;
    const std::string product = ProductText(entry);
    const engine::Vec2 at{kFirstColumn + kCardStep * static_cast<float>(slot % 4),
                          kFirstRow + kCardRowStep * static_cast<float>(slot / 4)};
    engine::Obj button =
        ui::Button(world, root, "Buy " + std::to_string(entry.item), "", at, {}, kCardWidth, kCardHeight);
    auto item = button.AddComponent<Product_Item>([&](Product_Item& p) {
      p._button = button.GetComponent<engine::Button>();
      p._number = entry.item;
    });
    BuildItemCardFace(world, button, at, entry.item, entry.fish, entry.diamonds, true);
    offers.push_back({item, product});
    ++slot;
  }
  return root;
}

// Shows the text of another label (the menu's counters, on a screen that covers them).
class SameText : public engine::Component {
 public:
  engine::Obj source;

  void OnLateFrame() override {
    const engine::Label* from = source.GetComponent<engine::Label>().Get();
    engine::Label* to = Object().GetComponent<engine::Label>().Get();
    if (from && to && to->text != from->text) to->text = from->text;
  }
};

// The player's fish and diamonds at the top of the store, as the menu counts them.
void BuildBalance(engine::World& world, engine::Obj window, const Database& database) {
  const struct {
    engine::Obj source;
    const char* name;
    std::shared_ptr<engine::Sprite> icon;
    float x;
  } counters[] = {{database.Fish, "BalanceFish", ui::FishIcon(), 640},
                  {database.Dimound, "BalanceDiamonds", ui::DiamondIcon(), 860}};
  for (const auto& c : counters) {
    ui::Icon(world, window, std::string(c.name) + "Icon", {c.x, 110}, 48, c.icon);
    engine::Obj text = ui::Text(world, window, c.name, "0", {c.x + 100, 110}, 36, 150);
    text.AddComponent<SameText>([&](SameText& s) { s.source = c.source; });
  }
}

}  // namespace

engine::Obj BuildStoreWindow(engine::World& world, SinglePlayerScene& scene) {
  // A screen of its own: it covers the river, which then is not drawn behind it.
  engine::Obj window = ui::Panel(world, scene.canvas, "Store", {540, 960}, 1080, 1920, {0.15f, 0.25f, 0.35f, 1});
  ui::Text(world, window, "Title", "Store", {540, 230}, 56);
  BuildBalance(world, window, *scene.database);
  engine::Obj boats = BuildPage(world, window, 0, "Page Boats", scene.offers);
  engine::Obj clothes = BuildPage(world, window, 1, "Page Clothes", scene.offers);
  clothes.Hide();

  engine::Obj tabs = world.CreateObject("Tabs", window);
  engine::Ref<ShopScript> shop = tabs.AddComponent<ShopScript>();
  // Tab image 0 belongs to the boats page, which SetPage(1) marks as chosen.
  engine::Obj boats_tab = ui::Button(world, tabs, "Tab Boats", "Boats", {290, 360}, [shop, boats, clothes] {
    shop->SetPage(1);
    boats.Show();
    clothes.Hide();
  }, 440, 100);
  engine::Obj clothes_tab = ui::Button(world, tabs, "Tab Clothes", "Clothes", {790, 360}, [shop, boats, clothes] {
    shop->SetPage(0);
    clothes.Show();
    boats.Hide();
  }, 440, 100);
  shop->Buttons = {boats_tab.GetComponent<engine::Image>(), clothes_tab.GetComponent<engine::Image>()};
  shop->SetPage(1);

  ui::Secondary(ui::Button(world, window, "Close Store", "Close", {540, 1640}, [window] { window.Hide(); }, 300, 100));
  engine::Obj wait = ui::Panel(world, scene.canvas, "Wait", {540, 960}, 1080, 1920, {0, 0, 0, 0.6f});
  ui::Text(world, wait, "Wait Text", "...", {540, 960}, 64);
  wait.Hide();

  scene.store_window = window;
  scene.store_wait = wait;
  return window;
}

}  // namespace scenes
