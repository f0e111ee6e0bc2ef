#pragma once
// The description of one product in the store, carried by its buy button as JSON.

#include <string>

#include "platform/json/json.h"

struct Product {
  std::string ID;   // the item number, in decimal
  int Fish = 0;     // price in fish
  int Dimound = 0;  // price in diamonds
  friend bool operator==(const Product&, const Product&) = default;
};
VORKAN_RECORD(Product, ID, Fish, Dimound);
