/*
 * Adds an initially empty MainName text to the canvas the scene supplies.
 */
#include "game/scenes/single_player.h"
#include "game/scenes/ui_builder.h"

namespace scenes {

void BuildMenuContent(engine::World& world, SinglePlayerScene& scene) {
  ui::Text(world, scene.canvas, "MainName", "", {540, 120}, 40);
}

}  // namespace scenes
