#include "game/scenes/store/store_bag_window.h"

#include <array>

#include "game/appearance/Bag.h"
#include "game/appearance/CardGrid.h"
#include "game/appearance/Lay.h"
#include "game/scenes/appearance/appearance_parts.h"
#include "game/scenes/store/item_cards.h"
#include "game/scenes/store/store_catalog.h"
#include "game/scenes/ui_builder.h"
#include "game/shell/item_numbers.h"

namespace scenes {

namespace {

// Picture of item n at index n, for every item number on sale.
std::vector<std::shared_ptr<engine::Sprite>> ProductPictures() {
  std::vector<std::shared_ptr<engine::Sprite>> pictures(OwnedFlagCount());
  for (std::size_t n = 0; n < pictures.size(); ++n) pictures[n] = ItemPicture(int(n), "Item " + std::to_string(n));
  for (const CatalogEntry& e : StoreCatalog())
    if (e.item >= 0) pictures[e.item]->name = e.title;
  return pictures;
}

// One card: a button showing the item's picture, name and whether it is
// worn; tapping it puts the item on. Its item is its name, given when the
// bag spawns it.
engine::Template CardTemplate() {
  return {"CardProduct", [](engine::World& world) {
            engine::Obj card = ui::Button(world, {}, "CardProduct", "", {0, 0}, {}, kCardWidth, kCardHeight);
            auto face = BuildItemCardFace(world, card, {0, 0}, 0, 0, 0, false);
            face->item_from_name = true;
            face->buy = {};
            auto lay = card.AddComponent<Lay>(
                [&](Lay& l) { l._product_image = card.Child("Picture").GetComponent<engine::Image>(); });
            lay->Keep(card.GetComponent<engine::Button>()->on_click.AddListener([lay] { lay->Laied(); }));
            return card;
          }};
}

}  // namespace

engine::Obj BuildBagWindow(engine::World& world, SinglePlayerScene& scene) {
  engine::Obj window = ui::Panel(world, scene.canvas, "Bag", {540, 960}, 1080, 1920, {0.2f, 0.3f, 0.25f, 1});
  ui::Text(world, window, "Title", "Bag", {540, 230}, 56);
  engine::Obj content = world.CreateObject("countent", window);
  content.SetPosition({540, 600, 0});
  content.AddComponent<CardGrid>([](CardGrid& g) {
    g.columns = 4;
    g.cell_width = kCardStep;
    g.cell_height = kCardRowStep;
    g.first_cell = {-1.5f * kCardStep, 0};
  });
  scene.bag = window.AddComponent<Bag>([&](Bag& b) {
    b.CardProduct = CardTemplate();
    b.countent = content;
    b.ProductsImages = ProductPictures();
  });
  scene.bag_window = window;
  ui::Secondary(ui::Button(world, window, "Close Bag", "Close", {540, 1640}, [window] { window.Hide(); }, 300, 100));
  return window;
}

}  // namespace scenes
