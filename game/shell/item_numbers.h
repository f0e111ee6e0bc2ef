#pragma once
// Item numbers: one integer names every appearance item that can be put on.
// This table turns an item number into its category and the index inside
// that category's list (for boats, the index of the boat model).

#include <optional>
#include <string_view>

// Within head cloth, mustache, rosaries and glasses this index means "no item".
inline constexpr int kNoItem = 401;

enum class ItemCategory { None, Boat, Cloth, HeadCloth, Rosaries, Glasses };

struct ItemEffect {
  ItemCategory category = ItemCategory::None;
  int index = 0;  // boat model index, or the index inside the category's list
  friend bool operator==(const ItemEffect&, const ItemEffect&) = default;
};

// What putting on item `item` does; category None for a number outside the table.
ItemEffect ItemEffectOf(int item);

// A decimal integer written as the game writes item numbers ("18", "-3"):
// an optional minus sign and digits, nothing else, within int range.
std::optional<int> ParseItemNumber(std::string_view text);
