#pragma once
// One card of the bag window: its name is the item number it puts on.

#include "platform/engine/engine.h"

class Bag;

class Lay : public engine::Component {
 public:
  engine::Ref<Bag> _bag;                    // the menu's bag, taken on the first frame
  engine::Ref<engine::Image> _product_image;  // shows the item's picture

  void OnFirstFrame() override;
  // Bound to the card's button: puts on the item the card's name names.
  void Laied();
};
