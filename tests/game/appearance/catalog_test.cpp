// The product list: every item number of the store once, priced for saving up.
#include <gtest/gtest.h>

#include <set>

#include "game/scenes/store/store_catalog.h"
#include "game/shell/item_numbers.h"
#include "game/shell/product.h"

namespace {

using scenes::CatalogEntry;

// Checks the store's catalogue as data, without a world: first that its entries are unique,
// ownable and survive being written as text and read back, then that its prices suit a new
// player's purse. Items 0 to 21 must all be present, which matches the 22 owned flags.
TEST(Catalog, SellsEveryOwnableItemOnceAndItsTextReadsBack) {
  std::set<int> items;
  for (const CatalogEntry& e : scenes::StoreCatalog()) {
    EXPECT_TRUE(items.insert(e.item).second) << e.item;
    EXPECT_NE(ItemEffectOf(e.item).category, ItemCategory::None) << e.item;
    const auto product = json::ReadOrNone<Product>(scenes::ProductText(e));
    ASSERT_TRUE(product) << e.item;
    EXPECT_EQ(*product, (Product{std::to_string(e.item), e.fish, e.diamonds}));
  }
  for (int item = 0; item <= 21; ++item) EXPECT_TRUE(items.count(item)) << item;
  EXPECT_EQ(scenes::OwnedFlagCount(), 22u);
}

TEST(Catalog, ANewPlayerAffordsOneOrTwoCheapItemsAndNoMore) {
  // Greedy from the cheapest: the most items 250 fish and 5 diamonds can buy.
  std::vector<CatalogEntry> entries = scenes::StoreCatalog();
  // For the order alone a diamond counts as 100 fish, so 50 fish and 2 diamonds rank as 250.
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.fish + 100 * a.diamonds < b.fish + 100 * b.diamonds; });
  int fish = 250, diamonds = 5, bought = 0, affordable_alone = 0;
  for (const CatalogEntry& e : entries) {
    // This compares with the full purse, while the next check uses what earlier purchases have
    // left.
    if (e.fish <= 250 && e.diamonds <= 5) ++affordable_alone;
    if (e.fish <= fish && e.diamonds <= diamonds) {
      fish -= e.fish;
      diamonds -= e.diamonds;
      ++bought;
    }
  }
  EXPECT_GE(bought, 1);
  EXPECT_LE(bought, 2);
  EXPECT_LE(affordable_alone, 4);
  // With at least 22 entries and at most 4 affordable, 18 or more stay out of reach.
  EXPECT_GT(entries.size() - affordable_alone, 15u);
}

}  // namespace
