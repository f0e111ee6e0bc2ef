/*
 * Copies the game's store titles and gift cards into the server's catalog type, and hands over the
 * rule that turns a code into its key.
 */
#include "apps/vorkan-server/game_catalog.h"

#include "game/account/gift_cards.h"
#include "game/scenes/store/store_catalog.h"

vorkan::server::GameCatalog GameCatalogOfTheGame() {
  vorkan::server::GameCatalog catalog;
  for (const auto& entry : scenes::StoreCatalog()) catalog.item_names[std::to_string(entry.item)] = entry.title;
  const GiftCardTable cards;
  // The index pairs each id with its item; diamonds and fish are the same for all cards.
  for (std::size_t i = 0; i < cards.ids.size(); ++i)
    catalog.gift_cards.push_back({cards.ids[i], GiftCardTable::kItems[i], GiftCardTable::kDiamonds, GiftCardTable::kFish});
  catalog.gift_key = [](const std::string& code) {
    const std::string key = GiftCodeKeyOf(code);
    return IsStorableGiftKey(key) ? key : std::string();
  };
  return catalog;
}
