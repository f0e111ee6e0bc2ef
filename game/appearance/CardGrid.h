#pragma once
// Lays the children of its object out in a grid of equal cells, row by row
// in child order, every late frame (cards come and go while a window is open).

#include "platform/engine/engine.h"

class CardGrid : public engine::Component {
 public:
  int columns = 3;
  float cell_width = 300, cell_height = 300;  // screen pixels
  engine::Vec2 first_cell{0, 0};              // centre of the first cell, local to the object

  void OnLateFrame() override;
  // Places the children now.
  void Arrange();
};
