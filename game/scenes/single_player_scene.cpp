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
}

}  // namespace scenes
