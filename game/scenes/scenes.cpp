#include "game/scenes/scenes.h"

#include "game/scenes/online/online_scene.h"
#include "platform/net/multiplayer.h"

namespace scenes {

void RegisterAll(engine::World& world) {
  auto& s = world.GetScenes();
  s.Register(kStartScene, BuildStartScene);
  s.Register(kTitleScene, BuildTitleScene);
  s.Register(kSinglePlayerScene, BuildSinglePlayerScene);
  s.Register(kOnlineScene, BuildOnlineScene);
  // The online race's racer, spawned through the multiplayer service.
  if (auto* multiplayer = world.GetServices().Get<net::Multiplayer>()) multiplayer->RegisterTemplate(online::RacerTemplate());
}

}  // namespace scenes
