#pragma once
// The game's scenes, registered in build order: the start-up tip screen (0),
// "SampleScene" (1), "SinglePlayer" (2) and "MuiltyplayerMode" (3).

#include "game/shell/scene_names.h"
#include "platform/engine/world.h"

namespace scenes {

// Registers every scene with `world`.
void RegisterAll(engine::World& world);

// Scene builders, one per file.
void BuildStartScene(engine::World& world);
void BuildTitleScene(engine::World& world);
void BuildSinglePlayerScene(engine::World& world);
void BuildOnlineScene(engine::World& world);

}  // namespace scenes
