/*
 * Resolves item numbers by a linear search of a constant table, and reads them from text with a
 * strict parser. The two are independent: a number that parses may still have no row, and then
 * yields category None.
 */
#include "game/shell/item_numbers.h"

#include <array>
#include <charconv>

namespace {

struct ItemRow {
  int item;
  ItemEffect effect;
};

// The index does not follow from the number: item 3 is boat 6, while item 4 is boat 4. The array
// size must grow with each added row.
constexpr std::array<ItemRow, 25> kItems{{
    {-3, {ItemCategory::HeadCloth, 0}}, {-2, {ItemCategory::Cloth, 0}},     {-1, {ItemCategory::Boat, 0}},
    {0, {ItemCategory::Boat, 1}},       {1, {ItemCategory::Boat, 2}},       {2, {ItemCategory::Boat, 3}},
    {3, {ItemCategory::Boat, 6}},       {4, {ItemCategory::Boat, 4}},       {5, {ItemCategory::Boat, 5}},
    {6, {ItemCategory::Boat, 7}},       {7, {ItemCategory::Cloth, 1}},      {8, {ItemCategory::Cloth, 3}},
    {9, {ItemCategory::HeadCloth, 1}},  {10, {ItemCategory::HeadCloth, 2}}, {11, {ItemCategory::Rosaries, 1}},
    {12, {ItemCategory::Rosaries, 2}},  {13, {ItemCategory::Glasses, 1}},   {14, {ItemCategory::HeadCloth, 3}},
    {15, {ItemCategory::HeadCloth, 4}}, {16, {ItemCategory::HeadCloth, 5}}, {17, {ItemCategory::HeadCloth, 6}},
    {18, {ItemCategory::Boat, 8}},      {19, {ItemCategory::Cloth, 7}},     {20, {ItemCategory::Boat, 9}},
    {21, {ItemCategory::Boat, 10}},
}};

}  // namespace

ItemEffect ItemEffectOf(int item) {
  for (const ItemRow& row : kItems)
    if (row.item == item) return row.effect;
  return {};
}

std::optional<int> ParseItemNumber(std::string_view text) {
  // from_chars takes no spaces and no plus sign, and reports overflow.
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Reading "18x" stops before the x without an error, so the end must be checked too. Empty text
  // is an error.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}
