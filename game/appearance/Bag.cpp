/*
 * Rebuilds the cards whenever the window is enabled and destroys them when it is disabled, so that
 * no card outlives its showing. A tapped card finds this window through PlayerSet::MyBag and calls
 * Set with its item number.
 */
#include "game/appearance/Bag.h"

#include "game/appearance/FullCharacterSkinning.h"
#include "game/appearance/Lay.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/ProfileKeeper.h"
#include "game/shell/item_numbers.h"

void Bag::OnCreate() { PlayerSet::MyBag = engine::Ref<Bag>(this); }

void Bag::OnEnable() {
  // An empty first entry makes the whole list be dropped before new cards are added.
  if (!Items.empty() && !Items.front()) Items.clear();
  if (!db || !db->UpdateInfo) return;
  // Loops over a copy, so a profile change while cards are being made cannot disturb the loop.
  const std::vector<std::string> purchases = db->UpdateInfo->Purchases;
  for (const std::string& purchase : purchases) AddCard(purchase);
}

void Bag::AddCard(const std::string& purchase) {
  const std::optional<int> item = ParseItemNumber(purchase);
  // Guards the picture lookup below: with 5 pictures, items 0 to 4 pass and 5 is skipped.
  if (!item || *item < 0 || static_cast<std::size_t>(*item) >= ProductsImages.size()) {
    GetLog().Warning("Bag: no picture for purchase \"" + purchase.substr(0, 32) + "\", card skipped");
    return;
  }
  engine::Obj card = GetWorld().SpawnUnder(CardProduct, countent);
  Items.push_back(card);
  // The name is data, not a label: Lay::Laied parses it to learn which item to put on.
  card.SetName(purchase);
  card.SetLocalScale({1, 1, 1});
  card.Require<Lay>()._product_image->sprite = ProductsImages[*item];
}

// Every card of this showing goes: counting the profile's purchases instead
// would leave cards behind when the profile changed while the bag was open.
void Bag::OnDisable() {
  for (engine::Obj& card : Items)
    if (card) card.Destroy();
  Items.clear();
}

void Bag::Set(int _set) { FullCharacter->SetIt(_set); }
