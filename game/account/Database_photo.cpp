// The profile photo: the sign-up photo's write, and the read and display of
// the own photo stored under ProfileImage/<user id>.

#include "game/account/Database.h"
#include "game/shell/ui_access.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "platform/cloud/document_store.h"
#include "platform/engine/world.h"
#include "platform/media/png_codec.h"

void Database::SaveProfileImage() {
  if (_user.ID.empty()) return;  // no write goes to an empty id
  // The write could not start; the sign-up goes on without the photo.
  engine::Guarded([&] {
    auto* store = GetWorld().GetServices().Get<cloud::DocumentStore>();
    if (!store) return;
    store->Root().Child("ProfileImage").Child(_user.ID).Write(json::Write(_user_profile_image));
  });
}

void Database::UpdateProfile() {
  if (SignInInfo::PlayerID.empty()) return;
  // The read could not start: the picture stays as it was.
  engine::Guarded([&] {
    auto* store = GetWorld().GetServices().Get<cloud::DocumentStore>();
    if (!store) return;
    store->Root().Child("ProfileImage").Child(SignInInfo::PlayerID).Read().ContinueOn(
        GetWorld().MainThread(), Keep([this](const tasks::Task<std::optional<std::string>>& read) {
          if (!read.IsCompletedSuccessfully()) return;  // the picture stays as it was
          std::optional<ImageUser> record =
              read.Result() ? json::ReadOrNone<ImageUser>(*read.Result()) : std::nullopt;
          UpdateImageUser = record.value_or(ImageUser{});
          PlayerSet::UserImage = UpdateImageUser;
          if (record) {
            imagedata = record->ImageUserBytes;
          } else {
            imagedata.reset();
          }
          LoadImageProfile();
        }));
  });
}

void Database::LoadImageProfile() {
  if (!imagedata || imagedata->empty()) return;
  std::string reason;
  auto decoded = media::DecodePng(*imagedata, &reason);
  if (!decoded) {
    GetLog().Warning("Couldn't load texture from ProfileImage/" + SignInInfo::PlayerID + ": " + reason);
    return;
  }
  if (!ImageData) ImageData = std::make_shared<engine::Texture>();
  *ImageData = std::move(*decoded);
  ui_access::ShowTexture(Profile_Image, ImageData);
  GetLog().Info("Image Loaded!");
}
