/*
 * Builds the online scene: a canvas of its own with one title text.
 */
#include "game/scenes/scenes.h"
#include "game/scenes/ui_builder.h"

namespace scenes {

void BuildOnlineScene(engine::World& world) {
  engine::Obj canvas = ui::Canvas(world);
  ui::Text(world, canvas, "Title", "Online race", {540, 200}, 56);
}

}  // namespace scenes
