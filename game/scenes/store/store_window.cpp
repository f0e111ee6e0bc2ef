/*
 * Builds the store window from the catalog: one page object per product group, two tabs that
 * switch between them, a close button and a full-screen waiting panel. BuildPage walks the
 * catalog, gives each matching entry a button with a Product_Item, and appends that item with its
 * product text to the scene's offers. Both pages are built up front and the tabs only show one and
 * hide the other, so the offers cover both pages whichever is visible.
 */
#include "game/scenes/store/store_window.h"

#include "game/appearance/Product_Item.h"
#include "game/appearance/ShopScript.h"
#include "game/scenes/captions.h"
#include "game/scenes/store/store_catalog.h"
#include "game/scenes/ui_builder.h"
#include "platform/text/shaper.h"

namespace scenes {

namespace {

constexpr float kFirstRow = 520, kRowStep = 150;
constexpr float kLeftColumn = 290, kRightColumn = 790;

// The buy button's caption: the title and the price, in the interface's language.
std::string Caption(const engine::World& world, const CatalogEntry& e) {
  // Words without an Arabic caption stay in English. The red canoe reads "Red canoe  800 fish  2
  // diamonds" in English; the diamonds part is dropped when it is zero, and "free" needs both
  // prices to be zero.
  const bool arabic = ArabicInterface(world);
  auto word = [arabic](std::string_view english) {
    return std::string(arabic ? ui::ArabicCaption(english).value_or(english) : english);
  };
  std::string text = word(e.title) + "  ";
  if (e.fish == 0 && e.diamonds == 0) {
    text += word("free");
  } else {
    text += std::to_string(e.fish) + " " + word("fish");
    if (e.diamonds > 0) text += "  " + std::to_string(e.diamonds) + " " + word("diamonds");
  }
  // Shaping comes last because it has to see the whole joined line, numbers included.
  return arabic ? text::Shape(text, true, false) : text;
}

// One page of buy buttons for the catalog entries of page `page`, each
// recorded as an offer of the scene.
engine::Obj BuildPage(engine::World& world, engine::Obj window, int page, const std::string& name,
                      std::vector<StoreOffer>& offers) {
  engine::Obj root = world.CreateObject(name, window);
  // Counts only the entries placed on this page, so skipped ones leave no holes. Slots 0 and 1
  // share the row at 520, slot 2 starts the next at 670, and the twelfth clothes entry (slot 11)
  // lands on the right at 520 + 150 * 5 = 1270.
  int slot = 0;
  for (const CatalogEntry& entry : StoreCatalog()) {
    if (entry.page != page) continue;
    const std::string product = ProductText(entry);
    const engine::Vec2 at{slot % 2 == 0 ? kLeftColumn : kRightColumn, kFirstRow + kRowStep * (slot / 2)};
    engine::Obj button =
        ui::Button(world, root, "Buy " + std::to_string(entry.item), Caption(world, entry), at, {}, 460, 120);
    auto item = button.AddComponent<Product_Item>([&](Product_Item& p) {
      p._button = button.GetComponent<engine::Button>();
      p._number = entry.item;
    });
    offers.push_back({item, product});
    ++slot;
  }
  return root;
}

}  // namespace

engine::Obj BuildStoreWindow(engine::World& world, SinglePlayerScene& scene) {
  engine::Obj window = ui::Panel(world, scene.canvas, "Store", {540, 960}, 1040, 1560, {0.15f, 0.25f, 0.35f, 1});
  ui::Text(world, window, "Title", "Store", {540, 230}, 56);
  engine::Obj boats = BuildPage(world, window, 0, "Page Boats", scene.offers);
  engine::Obj clothes = BuildPage(world, window, 1, "Page Clothes", scene.offers);
  clothes.Hide();

  engine::Obj tabs = world.CreateObject("Tabs", window);
  // Created before the tab buttons because their click handlers capture it.
  engine::Ref<ShopScript> shop = tabs.AddComponent<ShopScript>();
  // Tab image 0 belongs to the boats page, which SetPage(1) marks as chosen.
  engine::Obj boats_tab = ui::Button(world, tabs, "Tab Boats", "Boats", {290, 360}, [shop, boats, clothes] {
    shop->SetPage(1);
    boats.Show();
    clothes.Hide();
  }, 440, 100);
  engine::Obj clothes_tab = ui::Button(world, tabs, "Tab Clothes", "Clothes", {790, 360}, [shop, boats, clothes] {
    // SetPage numbers run opposite to the catalog's page numbers: clothes are page 1 in the
    // catalog but 0 here.
    shop->SetPage(0);
    clothes.Show();
    boats.Hide();
  }, 440, 100);
  // The order matters: the boats image must stay at index 0 and the clothes image at index 1.
  shop->Buttons = {boats_tab.GetComponent<engine::Image>(), clothes_tab.GetComponent<engine::Image>()};
  shop->SetPage(1);

  ui::Button(world, window, "Close Store", "Close", {540, 1640}, [window] { window.Hide(); }, 300, 100);
  // A child of the canvas and not of the store window, so it is shown and hidden separately. At
  // 1080 x 1920 it covers the whole screen, and Panel's default makes it block taps while it is
  // visible.
  engine::Obj wait = ui::Panel(world, scene.canvas, "Wait", {540, 960}, 1080, 1920, {0, 0, 0, 0.6f});
  ui::Text(world, wait, "Wait Text", "...", {540, 960}, 64);
  wait.Hide();

  scene.store_window = window;
  scene.store_wait = wait;
  return window;
}

}  // namespace scenes
