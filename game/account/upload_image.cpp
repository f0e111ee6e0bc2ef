/*
 * Turns a picked image file into the player's photo. ShowMediaPicker gets a path from the device's
 * picker or, without one, from the in-game gallery, and both routes end in TakePhoto. The chooser
 * is told last, because ChangeImage(0) reads the texture and the PNG bytes back from the picker.
 */
#include "game/account/upload_image.h"

#include "game/account/PhotoGallery.h"
#include "game/account/chose_avatar.h"
#include "platform/engine/world.h"
#include "platform/media/gallery_picker.h"
#include "platform/media/image_file.h"
#include "platform/media/png_codec.h"
#include "platform/media/stretch.h"

namespace {

constexpr int kPhotoSide = 100;  // the photo is stored as 100 x 100 pixels

}  // namespace

void upload_image::ShowMediaPicker() {
  auto* picker = GetWorld().GetServices().Get<media::GalleryPicker>();
  if (!picker) {
    if (PhotoGallery* gallery = Gallery.Get()) {
      gallery->Open(Keep([this](const std::string& path) { TakePhoto(path); }));
      return;
    }
    GetLog().Warning("No gallery picker on this device");
    return;
  }
  // The answer arrives later, so it is brought to the main thread before TakePhoto changes the
  // texture and the widgets.
  picker->PickOne("image/*", "").ContinueOn(
      GetWorld().MainThread(), Keep([this](const tasks::Task<std::optional<std::string>>& pick) {
        if (!pick.IsCompletedSuccessfully() || !pick.Result()) return;  // cancelled
        TakePhoto(*pick.Result());
      }));
}

void upload_image::TakePhoto(const std::string& path) {
  std::string reason;
  auto loaded = media::LoadImageFile(path, &reason);
  if (!loaded) {
    GetLog().Warning("Couldn't load texture from " + path);
    GetLog().Warning("The picked file is not a usable image: " + reason);
    return;
  }
  // Width and height are scaled separately: a 400 x 200 picture also becomes 100 x 100 and loses
  // its proportions.
  texture = std::make_shared<engine::Texture>(media::StretchBilinear(*loaded, kPhotoSide, kPhotoSide));
  ImageBytes = media::EncodePng(*texture);

  // The local copy stays inside the app's data folder.
  const auto& folder = GetWorld().GetDevice().data_folder;
  if (!folder.empty()) {
    ImagePath = (folder / "image.png").string();
    GetLog().Info(ImagePath);
    std::string error;
    // A failed save is only logged; the photo in memory still goes to the chooser.
    if (!media::WriteFileBytes(ImagePath, ImageBytes, &error)) GetLog().Warning("Couldn't save the photo: " + error);
  }
  engine::Guarded([this] { ChooseAvatar->ChangeImage(0); });
}
