#include "game/scenes/scenes.h"
#include "game/scenes/single_player.h"
#include "game/scenes/ui_builder.h"

namespace scenes {

void BuildSinglePlayerScene(engine::World& world) {
  SinglePlayerScene scene;
  scene.canvas = ui::Canvas(world);
  BuildRunContent(world, scene);
  BuildMenuContent(world, scene);
  BuildAppearanceContent(world, scene);
  BuildStoreContent(world, scene);
  BuildAdsContent(world, scene);
  // The loading overlay covers every window of the menu, and the error box
  // lies over them all, the overlay included, so that its button takes the tap.
  if (scene.loading_overlay) scene.loading_overlay.BringToFront();
  if (scene.error_box) scene.error_box.BringToFront();
}

}  // namespace scenes
