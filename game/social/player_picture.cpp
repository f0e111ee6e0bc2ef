/*
 * Puts a player's picture on a card from one of two sources: a built-in sprite picked by index, or
 * a PNG read from the document store and decoded into the card's texture. ShowPictureOf chooses
 * between them; the sprite is set at once, the photo only after the read has come back on the main
 * thread. A failure on either path returns before the widget is touched.
 */
#include "game/social/player_picture.h"

#include "game/shell/ui_access.h"
#include "platform/cloud/document_store.h"
#include "platform/engine/world.h"
#include "platform/media/png_codec.h"

namespace social {

void ShowSprite(engine::Obj widget, const Sprites& sprites, int index) {
  // With 3 sprites the indexes 0 to 2 pass; with an empty list none does.
  if (index < 0 || static_cast<std::size_t>(index) >= sprites.size()) return;
  ui_access::ShowPicture(widget, sprites[static_cast<std::size_t>(index)]);
}

bool ShowPhoto(engine::Obj picture, const std::shared_ptr<engine::Texture>& texture,
               const std::vector<std::uint8_t>& bytes, std::string* why) {
  if (!texture) return false;
  auto decoded = media::DecodePng(bytes, why, kPhotoMaxSide);
  if (!decoded) return false;
  *texture = std::move(*decoded);
  ui_access::ShowTexture(picture, texture);
  return true;
}

void ShowPictureOf(engine::Component& owner, const User& record, engine::Obj picture, const Sprites& avatars,
                   const std::shared_ptr<engine::Texture>& texture) {
  if (record.IsThereAvatar) return ShowSprite(picture, avatars, record.Avatar);
  // The ID serves as one path segment under ProfileImage, so an empty one or one holding a slash
  // starts no read.
  if (record.ID.empty() || record.ID.find('/') != std::string::npos) return;
  // A read that cannot start leaves the picture as it was.
  engine::Guarded([&] {
    auto& store = owner.GetWorld().GetServices().Require<cloud::DocumentStore>();
    store.Root().Child("ProfileImage").Child(record.ID).Read().ContinueOn(
        owner.GetWorld().MainThread(),
        owner.Keep([&owner, picture, texture, id = record.ID](const tasks::Task<std::optional<std::string>>& read) {
          // A read can succeed and still bring nothing, when no photo is stored.
          if (!read.IsCompletedSuccessfully() || !read.Result()) return;
          std::optional<ImageUser> photo = json::ReadOrNone<ImageUser>(*read.Result());
          if (!photo) return;
          std::string why;
          if (ShowPhoto(picture, texture, photo->ImageUserBytes, &why)) {
            owner.GetLog().Info("Image Loaded!");
          } else {
            owner.GetLog().Warning("The photo of " + id + " is not shown: " + why);
          }
        }));
  });
}

std::shared_ptr<engine::Texture> NewPhotoTexture() { return std::make_shared<engine::Texture>(100, 100, 3); }

}  // namespace social
