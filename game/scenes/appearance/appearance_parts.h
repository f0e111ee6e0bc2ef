#pragma once
// The character's look built from simple shapes of our own: the eleven
// boat models, the body with its head parts, the skin and cloth textures and
// the accessory lists. Used by the menu scene and by the racer template.

#include "game/appearance/FullCharacterSkinning.h"
#include <memory>
#include <string>

#include "platform/engine/engine.h"

namespace scenes {

// Builds a dressed character under `parent`: a FullCharacterSkinning with its
// boats and MenThings, and its Character1_Skinning body with every list.
// `online` marks a racer of the online race.
engine::Ref<FullCharacterSkinning> BuildCharacterLook(engine::World& world, engine::Obj parent, bool online);

// A picture of item `item` (an item number) for the interface's cards,
// named `name`: its model, tinted as the character wears it (no model for
// a number outside the item table).
std::shared_ptr<engine::Sprite> ItemPicture(int item, const std::string& name);

}  // namespace scenes
