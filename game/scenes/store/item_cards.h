#pragma once
// The cards of the store and the bag: the item's picture on a light panel,
// its name under it, and its state: the price with the fish and diamond
// icons, or "owned" / "worn" with a tick; the worn card has the primary
// colour's edge. A card's look follows the item's state every frame, so
// buying or wearing changes it at once.

#include <string>

#include "platform/engine/engine.h"

namespace scenes {

inline constexpr float kCardWidth = 220, kCardHeight = 300;
// From one card's centre to the next one's, across and down.
inline constexpr float kCardStep = 236, kCardRowStep = 324;

// Whether item `item` is what the stored look wears.
bool IsWorn(const engine::Settings& settings, int item);

class ItemCardLook : public engine::Component {
 public:
  int item = 0;
  bool item_from_name = false;           // a bag card's item is its object's name, given once it is spawned
  engine::Ref<engine::Button> buy;       // the store's buy button (not interactable once owned); none in the bag
  engine::Obj edge, price, state, state_label, name_label;

  void OnLateFrame() override;

 private:
  bool named_ = false;
};

// The face of a card for `item` under the button `card` (centred at `at`):
// its picture, its name, its price row (`fish` and `diamonds`; none in the
// bag) and its state row, with the component that keeps them up to date.
engine::Ref<ItemCardLook> BuildItemCardFace(engine::World& world, engine::Obj card, engine::Vec2 at, int item,
                                            int fish, int diamonds, bool with_price);

}  // namespace scenes
