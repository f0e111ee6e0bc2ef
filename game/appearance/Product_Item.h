#pragma once
// One product's buy button in the store: offered only while the item is not owned.

#include "platform/engine/engine.h"

class opritions;

class Product_Item : public engine::Component {
 public:
  engine::Ref<engine::Button> _button;  // the buy button
  int _number = 0;                      // the item number it sells
  engine::Ref<opritions> op;            // the run manager, keeper of the owned flags

  // Refreshes the button each time it is shown.
  void OnEnable() override;
  // Makes the button interactable exactly when the item is not owned.
  void Check_it();
};
