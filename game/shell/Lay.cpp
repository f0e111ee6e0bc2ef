/*
 * Hands the item number parsed from its object's name to the bag; a name without one is logged,
 * cut to 32 characters, and ignored.
 */
#include "game/shell/Lay.h"

#include "game/appearance/item_numbers.h"
#include "game/shell/Bag.h"
#include "game/shell/PlayerSet.h"

// `PlayerSet::MyBag` must be set by now, as it is read only once.
void Lay::OnFirstFrame() { _bag = PlayerSet::MyBag; }

void Lay::Laied() {
  const std::optional<int> item = ParseItemNumber(Object().Name());
  if (!item) {
    GetLog().Warning("Bag: card \"" + Object().Name().substr(0, 32) + "\" names no item");
    return;
  }
  _bag->Set(*item);
}
