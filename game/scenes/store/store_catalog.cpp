/*
 * Holds the fixed product list and derives two things from it: the JSON text of one product and
 * the number of owned flags. List order is display order and differs from item-number order, so a
 * position in the list must not stand in for an item number.
 */
#include "game/scenes/store/store_catalog.h"

#include <algorithm>

#include "game/shell/product.h"

namespace scenes {

const std::vector<CatalogEntry>& StoreCatalog() {
  // Built on the first call and kept until the process ends, so the returned reference stays
  // valid.
  static const std::vector<CatalogEntry> catalog{
      // Page 0: boats.
      {0, "Reed boat", 400, 0, 0},
      {1, "Fishing skiff", 600, 0, 0},
      {2, "Red canoe", 800, 2, 0},
      {4, "Twin hull", 1200, 4, 0},
      {5, "Raft", 1500, 6, 0},
      {3, "Golden boat", 2000, 8, 0},
      {6, "River barge", 3000, 12, 0},
      {18, "Gift boat", 5000, 25, 0},
      {20, "Moon boat", 6000, 30, 0},
      {21, "Royal boat", 8000, 40, 0},
      // Page 1: clothes, head cloths, rosaries, glasses.
      {9, "White head cloth", 0, 0, 1},  // a welcome gift: free for everyone
      {11, "Wooden rosaries", 120, 0, 1},
      {10, "Red head cloth", 150, 0, 1},
      {13, "Sun glasses", 250, 3, 1},
      {7, "Blue robe", 300, 0, 1},
      {14, "Green head cloth", 350, 2, 1},
      {12, "Amber rosaries", 400, 2, 1},
      {8, "Striped robe", 450, 1, 1},
      {15, "Black head cloth", 500, 3, 1},
      {16, "Checked head cloth", 700, 4, 1},
      {19, "Festival dress", 900, 6, 1},
      {17, "Golden head cloth", 1000, 6, 1},
  };
  return catalog;
}

std::string ProductText(const CatalogEntry& entry) {
  return json::Write(Product{std::to_string(entry.item), entry.fish, entry.diamonds});
}

// Flags are indexed by item number, so the size follows the highest number and not the entry
// count. With 21 as the highest, the result is 22; a gap in the numbers would still get a flag.
std::size_t OwnedFlagCount() {
  int highest = 0;
  for (const CatalogEntry& e : StoreCatalog()) highest = std::max(highest, e.item);
  return static_cast<std::size_t>(highest) + 1;
}

}  // namespace scenes
