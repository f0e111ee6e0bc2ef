/*
 * Builds a start screen that holds one empty text, "Words", on a canvas.
 */
#include "game/scenes/scenes.h"
#include "game/scenes/ui_builder.h"

namespace scenes {

void BuildStartScene(engine::World& world) {
  engine::Obj canvas = ui::Canvas(world);
  ui::Text(world, canvas, "Words", "", {540, 960}, 44, 900, 300);
}

}  // namespace scenes
