#pragma once
// The character's look built from simple shapes of our own: the eleven
// boat models, the body with its head parts, the skin and cloth textures and
// the accessory lists. Used by the menu scene and by the racer template.

#include "game/appearance/FullCharacterSkinning.h"
#include "platform/engine/engine.h"

namespace scenes {

// Builds a dressed character under `parent`: a FullCharacterSkinning with its
// boats and MenThings, and its Character1_Skinning body with every list.
// `online` marks a racer of the online race.
engine::Ref<FullCharacterSkinning> BuildCharacterLook(engine::World& world, engine::Obj parent, bool online);

}  // namespace scenes
