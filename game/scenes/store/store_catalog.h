#pragma once
// The store's product list: every item number on sale, its price and its
// page. The white head cloth is free; a new player (250 fish, 5 diamonds)
// can afford one or two of the cheap head cloths, rosaries and glasses and
// saves up for the rest.

#include <string>
#include <vector>

namespace scenes {

struct CatalogEntry {
  int item;           // item number
  const char* title;  // caption of the buy button
  int fish;           // price in fish
  int diamonds;       // price in diamonds
  int page;           // 0 boats, 1 clothes and accessories
};

// Every product, in the order of the store's pages.
const std::vector<CatalogEntry>& StoreCatalog();
// The product text a buy button carries ({"ID":"9","Fish":100,"Dimound":0}).
std::string ProductText(const CatalogEntry& entry);
// Number of owned flags the run manager needs: one per item number on sale.
std::size_t OwnedFlagCount();

}  // namespace scenes
