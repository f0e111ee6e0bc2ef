#include "game/scenes/scenes.h"
#include "game/scenes/title/TitleScreen.h"
#include "game/scenes/title/title_art.h"
#include "game/scenes/ui_builder.h"

namespace scenes {

void BuildTitleScene(engine::World& world) {
  // The boat and rider idling on the river at dawn behind the logo.
  BuildDawnRiver(world, true);
  engine::Obj canvas = ui::Canvas(world);
  BuildLogo(world, canvas, {540, 420}, 640);
  engine::Obj hint_panel = ui::Panel(world, canvas, "HintPanel", {540, 1680}, 560, 110, {1, 1, 1, 0.92f}, false);
  ui::Text(world, hint_panel, "Hint", "Tap to start", {540, 1680}, 44, 540, 100).Require<engine::Label>().align =
      engine::TextAlign::Centered;
  world.CreateObject("Title Screen").AddComponent<TitleScreen>();
}

}  // namespace scenes
