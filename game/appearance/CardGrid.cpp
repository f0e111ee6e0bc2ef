/*
 * Derives each position from the child's index alone, so the remaining cards close up when one
 * goes.
 */
#include "game/appearance/CardGrid.h"

void CardGrid::OnLateFrame() { Arrange(); }

void CardGrid::Arrange() {
  // A column count of 0 would otherwise divide by zero below.
  const int per_row = columns > 0 ? columns : 1;
  int n = 0;
  for (const engine::Obj& child : Object().Children()) {
    // With 3 columns of 300 pixels, child 4 sits in column 1, row 1, at first_cell plus (300,
    // 300).
    const float x = first_cell.x + static_cast<float>(n % per_row) * cell_width;
    const float y = first_cell.y + static_cast<float>(n / per_row) * cell_height;
    child.SetLocalPosition({x, y, 0});
    ++n;
  }
}
