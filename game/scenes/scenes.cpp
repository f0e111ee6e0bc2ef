/*
 * Ties each scene name to its builder; the order of the calls is the build order, so keep it.
 */
#include "game/scenes/scenes.h"

namespace scenes {

void RegisterAll(engine::World& world) {
  auto& s = world.GetScenes();
  s.Register(kStartScene, BuildStartScene);
  s.Register(kTitleScene, BuildTitleScene);
  s.Register(kSinglePlayerScene, BuildSinglePlayerScene);
  s.Register(kOnlineScene, BuildOnlineScene);
}

}  // namespace scenes
