/*
 * Builds the title scene: two texts under a canvas, and a separate object whose TitleScreen
 * component decides when to move on.
 */
#include "game/scenes/scenes.h"
#include "game/scenes/title/TitleScreen.h"
#include "game/scenes/ui_builder.h"

namespace scenes {

void BuildTitleScene(engine::World& world) {
  engine::Obj canvas = ui::Canvas(world);
  ui::Text(world, canvas, "Title", "Vorkan", {540, 700}, 96);
  ui::Text(world, canvas, "Hint", "Tap to start", {540, 1300}, 40);
  world.CreateObject("Title Screen").AddComponent<TitleScreen>();
}

}  // namespace scenes
