#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorkan::server {

// A gift card the game grants, by its card ID.
struct GiftCardKind {
  std::string card_id;
  std::string item;  // the item number it grants
  int diamonds = 0;
  int fish = 0;
};

// What the console knows of the game it serves (given by the program, which
// may read the game's own tables): its item names and its gift cards.
struct GameCatalog {
  std::map<std::string, std::string> item_names;  // by item number
  std::vector<GiftCardKind> gift_cards;
  // The key a typed gift code is stored under (GiftsID/<key>); "" when no
  // document can be stored under it.
  std::function<std::string(const std::string& code)> gift_key;
};

}  // namespace vorkan::server
