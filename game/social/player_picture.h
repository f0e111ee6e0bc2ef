#pragma once
// Another player's picture and gender icon on a card: the built-in avatar
// the record names, or the photo stored under ProfileImage/<id>. Photos of
// other players are decoded with a size cap; a record's index outside the
// list, or bytes that are no such photo, leave the widget as it is.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/shell/records.h"
#include "platform/engine/engine.h"

namespace social {

// The largest side of another player's photo that a card decodes.
inline constexpr int kPhotoMaxSide = 1024;

using Sprites = std::vector<std::shared_ptr<engine::Sprite>>;

// Shows sprite `index` of `sprites` in `widget`; an index outside the list leaves it as it is.
void ShowSprite(engine::Obj widget, const Sprites& sprites, int index);
// Decodes `bytes` into `texture` and shows it in `picture`; false (the
// picture as it was, the reason in `why`) when they are no photo within the cap.
bool ShowPhoto(engine::Obj picture, const std::shared_ptr<engine::Texture>& texture,
               const std::vector<std::uint8_t>& bytes, std::string* why = nullptr);
// Shows the picture of `record`: its avatar, or its photo read for `owner`
// from ProfileImage/<record.ID> (logging "Image Loaded!" once shown; a
// failed read leaves the picture as it was).
void ShowPictureOf(engine::Component& owner, const User& record, engine::Obj picture, const Sprites& avatars,
                   const std::shared_ptr<engine::Texture>& texture);
// A photo texture of a card: 100 x 100, 24-bit RGB.
std::shared_ptr<engine::Texture> NewPhotoTexture();

}  // namespace social
