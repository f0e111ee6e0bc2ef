#pragma once
// The gift cards the game knows, and the keys gift records are stored under
// (GiftsID/<code key>).

#include <array>
#include <string>

// The three gift cards: their card IDs are settings; each grants a boat
// (its item number), 10 diamonds and 2500 fish.
struct GiftCardTable {
  std::array<std::string, 3> ids = {"VORKAN-GIFT-1", "VORKAN-GIFT-2", "VORKAN-GIFT-3"};
  static constexpr std::array<const char*, 3> kItems = {"18", "20", "21"};  // boat models 8, 9 and 10
  static constexpr int kDiamonds = 10;
  static constexpr int kFish = 2500;

  // Index (0 to 2) of the card whose ID is `id`, or -1 for an unknown ID.
  int IndexOf(const std::string& id) const;
};

// The code key of a typed gift code: lower case, then shaped (diacritics
// kept, Western digits), so Arabic codes are keyed by their shaped form.
std::string GiftCodeKeyOf(const std::string& code);

// True when `key` can name a stored document: not empty, at most 512 bytes,
// and free of '/', '.', '#', '$', '[', ']' and control characters.
bool IsStorableGiftKey(const std::string& key);
