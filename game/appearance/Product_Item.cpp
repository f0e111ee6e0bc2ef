#include "game/appearance/Product_Item.h"

#include "game/run/opritions.h"

void Product_Item::OnEnable() { Check_it(); }

void Product_Item::Check_it() {
  const std::vector<bool>& owned = op->Purchases;
  // An item without an owned flag cannot be recorded as owned: it stays on offer.
  const bool is_owned = _number >= 0 && static_cast<std::size_t>(_number) < owned.size() && owned[_number];
  _button->interactable = !is_owned;
}
