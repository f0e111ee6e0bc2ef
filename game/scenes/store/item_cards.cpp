/*
 * Builds the face of a store or bag card and keeps it matching the player's items.
 * BuildItemCardFace creates the price row and the state row at the same spot, then hands them to
 * an ItemCardLook, whose late-frame update shows one or the other. Ownership is read from the buy
 * button and wearing from the settings, so the cards store neither and need no message when they
 * change.
 */
#include "game/scenes/store/item_cards.h"

#include "game/scenes/appearance/appearance_parts.h"
#include "game/scenes/captions.h"
#include "game/scenes/icons.h"
#include "game/scenes/palette.h"
#include "game/scenes/store/store_catalog.h"
#include "game/scenes/ui_builder.h"
#include "game/shell/item_numbers.h"
#include "game/shell/setting_keys.h"

namespace scenes {

namespace {

using engine::Obj;

constexpr engine::Color kCardPanel{1, 1, 1, 0.92f};
constexpr engine::Color kCardText{0.106f, 0.149f, 0.192f, 1};  // #1B2631
constexpr float kPictureSize = 170;
constexpr int kCardFont = 28;

// Gives an empty string for a number that is not in the catalog.
std::string TitleOf(int item) {
  for (const CatalogEntry& e : StoreCatalog())
    if (e.item == item) return e.title;
  return {};
}

Obj CardText(engine::World& world, Obj parent, const std::string& name, const std::string& text, engine::Vec2 at,
             float width) {
  Obj o = ui::Text(world, parent, name, text, at, kCardFont, width, 44);
  o.Require<engine::Label>().align = engine::TextAlign::Centered;
  o.Require<engine::Label>().color = kCardText;
  return o;
}

// The price: the fish count with its icon, and the diamonds' when there are any.
Obj PriceRow(engine::World& world, Obj card, engine::Vec2 at, int fish, int diamonds) {
  Obj row = world.CreateObject("Price", card);
  if (fish == 0 && diamonds == 0) {
    CardText(world, row, "Free", "free", at, kCardWidth - 20);
    return row;
  }
  // Alone, the fish price is centred; with diamonds both share the row.
  const float fish_at = diamonds > 0 ? at.x - 58 : at.x;
  // With diamonds and at.x 540, fish_at is 482: fish icon at 446, number at 500, diamond icon at
  // 566 and number at 610. A fish price of 0 still shows beside diamonds.
  ui::Icon(world, row, "FishIcon", {fish_at - 36, at.y}, 30, ui::FishIcon());
  CardText(world, row, "Fish", std::to_string(fish), {fish_at + 18, at.y}, 76);
  if (diamonds > 0) {
    ui::Icon(world, row, "DiamondIcon", {at.x + 26, at.y}, 30, ui::DiamondIcon());
    CardText(world, row, "Diamonds", std::to_string(diamonds), {at.x + 70, at.y}, 56);
  }
  return row;
}

}  // namespace

bool IsWorn(const engine::Settings& settings, int item) {
  const ItemEffect effect = ItemEffectOf(item);
  switch (effect.category) {
    // The boat setting holds the item number itself; the other settings hold an index within their
    // category, so they are compared with effect.index.
    case ItemCategory::Boat: return settings.GetInt(setting_keys::kBoat) == item;
    case ItemCategory::Cloth: return settings.GetInt(setting_keys::kCloth) == effect.index;
    case ItemCategory::HeadCloth: return settings.GetInt(setting_keys::kHeadCloth) == effect.index;
    case ItemCategory::Rosaries: return settings.GetInt(setting_keys::kRosaries) == effect.index;
    case ItemCategory::Glasses: return settings.GetInt(setting_keys::kGlass) == effect.index;
    case ItemCategory::None: return false;
  }
  return false;
}

void ItemCardLook::OnLateFrame() {
  if (item_from_name && !named_) {
    // A name that does not parse yet ends the update here, and it is tried again next frame; once
    // read, the name is not parsed again.
    const std::optional<int> number = ParseItemNumber(Object().Name());
    if (!number) return;
    item = *number;
  }
  if (item_from_name && !named_) {
    if (engine::Label* label = name_label.GetComponent<engine::Label>().Get())
      label->text = ui::Caption(GetWorld(), TitleOf(item));
  }
  named_ = true;
  const bool worn = IsWorn(GetWorld().GetSettings(), item);
  // No buy button means the card stands for an owned item, as in the bag.
  const bool owned = !buy || !buy->interactable;
  edge.SetShown(worn);
  // Wearing also hides the price, so a worn item shows as worn even while its buy button is still
  // interactable.
  if (price) price.SetShown(!owned && !worn);
  state.SetShown(owned || worn);
  if (engine::Label* label = state_label.GetComponent<engine::Label>().Get()) {
    std::string text = ui::Caption(GetWorld(), worn ? "worn" : "owned");
    if (label->text != text) label->text = std::move(text);
  }
}

engine::Ref<ItemCardLook> BuildItemCardFace(engine::World& world, Obj card, engine::Vec2 at, int item, int fish,
                                            int diamonds, bool with_price) {
  card.Require<engine::Image>().color = kCardPanel;
  // The worn card's edge: a frame of four bars in the primary colour just outside the card.
  Obj edge = world.CreateObject("WornEdge", card);
  constexpr float kEdge = 7;
  // With a 220 by 300 card, half_w is 113.5 and half_h 153.5, so the side bars run from 110 to 117
  // off the centre and touch the card. The top and bottom bars are 234 wide to fill the corners.
  const float half_w = kCardWidth / 2 + kEdge / 2, half_h = kCardHeight / 2 + kEdge / 2;
  const struct {
    engine::Vec2 offset, size;
  } bars[] = {{{0, -half_h}, {kCardWidth + 2 * kEdge, kEdge}},
              {{0, half_h}, {kCardWidth + 2 * kEdge, kEdge}},
              {{-half_w, 0}, {kEdge, kCardHeight}},
              {{half_w, 0}, {kEdge, kCardHeight}}};
  for (const auto& bar : bars)
    ui::Panel(world, edge, "Bar", {at.x + bar.offset.x, at.y + bar.offset.y}, bar.size.x, bar.size.y,
              palette::kPrimary, false);
  ui::Icon(world, card, "Picture", {at.x, at.y - 50}, kPictureSize, ItemPicture(item, TitleOf(item)));
  // Named as a button's caption is: the card's name is what it says.
  Obj name = CardText(world, card, "Text", TitleOf(item), {at.x, at.y + 62}, kCardWidth - 16);
  const engine::Vec2 row{at.x, at.y + 112};
  // Stays empty without a price row, which the update checks before showing it.
  Obj price = with_price ? PriceRow(world, card, row, fish, diamonds) : Obj();
  Obj state = world.CreateObject("State", card);
  ui::Icon(world, state, "Tick", {row.x - 70, row.y}, 36, ui::TickIcon());
  Obj state_label = CardText(world, state, "StateText", "owned", {row.x + 20, row.y}, 140);
  return card.AddComponent<ItemCardLook>([&](ItemCardLook& look) {
    look.item = item;
    look.edge = edge;
    look.price = price;
    look.state = state;
    look.state_label = state_label;
    look.name_label = name;
    look.buy = card.GetComponent<engine::Button>();
  });
}

}  // namespace scenes
