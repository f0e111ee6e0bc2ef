/*
 * Turns the card's name, given by Bag::AddCard, back into an item number and passes it to the bag.
 */
#include "game/appearance/Lay.h"

#include "game/appearance/Bag.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/item_numbers.h"

// Waits for the first frame, when Bag::OnCreate has set MyBag.
void Lay::OnFirstFrame() { _bag = PlayerSet::MyBag; }

void Lay::Laied() {
  const std::optional<int> item = ParseItemNumber(Object().Name());
  if (!item) {
    GetLog().Warning("Bag: card \"" + Object().Name().substr(0, 32) + "\" names no item");
    return;
  }
  _bag->Set(*item);
}
