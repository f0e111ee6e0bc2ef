/*
 * Builds the bag window: a grid to hold the cards, and a Bag that receives the grid, a card
 * template and one picture per item number. The window and its Bag are stored in the scene record,
 * where WireSinglePlayerScene later finds them to link the profile and the character, so this has
 * to run before the wiring.
 */
#include "game/scenes/store/store_bag_window.h"

#include <array>

#include "game/appearance/Bag.h"
#include "game/appearance/CardGrid.h"
#include "game/appearance/Lay.h"
#include "game/scenes/store/store_catalog.h"
#include "game/scenes/ui_builder.h"
#include "game/shell/item_numbers.h"

namespace scenes {

namespace {

constexpr float kCardSize = 260;

// The colour of an item's picture: one per category.
engine::Color PictureColour(int item) {
  switch (ItemEffectOf(item).category) {
    case ItemCategory::Boat: return {0.55f, 0.4f, 0.25f, 1};
    case ItemCategory::Cloth: return {0.3f, 0.45f, 0.8f, 1};
    case ItemCategory::HeadCloth: return {0.95f, 0.95f, 0.9f, 1};
    case ItemCategory::Rosaries: return {0.7f, 0.45f, 0.15f, 1};
    case ItemCategory::Glasses: return {0.1f, 0.1f, 0.1f, 1};
    default: return {0.5f, 0.5f, 0.5f, 1};
  }
}

// Picture of item n at index n, for every item number on sale.
std::vector<std::shared_ptr<engine::Sprite>> ProductPictures() {
  // Sized by the owned flags, like the run manager's Purchases, so one item number indexes both.
  std::vector<std::shared_ptr<engine::Sprite>> pictures(OwnedFlagCount());
  for (std::size_t n = 0; n < pictures.size(); ++n)
    pictures[n] = std::make_shared<engine::Sprite>(engine::Sprite{"Item " + std::to_string(n), PictureColour(int(n)), {}});
  // Entries with a negative item have no slot here and are skipped. The others swap the
  // placeholder name, such as "Item 3", for their title; if two entries share an item, the later
  // title stays.
  for (const CatalogEntry& e : StoreCatalog())
    if (e.item >= 0) pictures[e.item]->name = e.title;
  return pictures;
}

// One card: a button showing the item's picture; tapping it puts the item on.
engine::Template CardTemplate() {
  return {"CardProduct", [](engine::World& world) {
            // The card is made without a parent and without a tap action; the tap is added below,
            // once the Lay it calls exists.
            engine::Obj card = ui::Button(world, {}, "CardProduct", "", {0, 0}, {}, kCardSize, kCardSize);
            engine::Obj picture = ui::Panel(world, card, "Picture", {0, 0}, kCardSize - 40, kCardSize - 40,
                                            {1, 1, 1, 1}, false);
            auto lay = card.AddComponent<Lay>([&](Lay& l) { l._product_image = picture.GetComponent<engine::Image>(); });
            // The listener's handle goes to the card's own Lay through Keep.
            lay->Keep(card.GetComponent<engine::Button>()->on_click.AddListener([lay] { lay->Laied(); }));
            return card;
          }};
}

}  // namespace

engine::Obj BuildBagWindow(engine::World& world, SinglePlayerScene& scene) {
  engine::Obj window = ui::Panel(world, scene.canvas, "Bag", {540, 960}, 1040, 1560, {0.2f, 0.3f, 0.25f, 1});
  ui::Text(world, window, "Title", "Bag", {540, 230}, 56);
  engine::Obj content = world.CreateObject("countent", window);
  content.SetPosition({540, 420, 0});
  content.AddComponent<CardGrid>([](CardGrid& g) {
    g.columns = 3;
    g.cell_width = g.cell_height = kCardSize + 30;
    // Cells are 260 + 30 = 290 wide, so starting at -290 puts the three columns at -290, 0 and
    // 290, centred on the grid.
    g.first_cell = {-(kCardSize + 30), 0};
  });
  scene.bag = window.AddComponent<Bag>([&](Bag& b) {
    b.CardProduct = CardTemplate();
    b.countent = content;
    b.ProductsImages = ProductPictures();
  });
  scene.bag_window = window;
  // Closing only hides the window, so the bag button can show the same one again.
  ui::Button(world, window, "Close Bag", "Close", {540, 1640}, [window] { window.Hide(); }, 300, 100);
  return window;
}

}  // namespace scenes
