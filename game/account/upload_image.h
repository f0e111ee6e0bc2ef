#pragma once
// The photo picker of the sign-up forms: the player picks an image from the
// gallery; it is stretched to 100 x 100, encoded as PNG, kept as a local
// copy and handed to the picture chooser.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

class PhotoGallery;
class chose_avatar;

class upload_image : public engine::Component {
 public:
  // The current photo; blank 100 x 100 RGB until a photo is picked.
  std::shared_ptr<engine::Texture> texture = std::make_shared<engine::Texture>(100, 100, 3);
  std::vector<std::uint8_t> ImageBytes;  // PNG bytes of the last picked photo
  std::string ImagePath;                 // where the local copy was written
  engine::Ref<chose_avatar> ChooseAvatar;  // the picture chooser (set in the scene)
  engine::Ref<PhotoGallery> Gallery;       // the in-game gallery, where the device has no picker


  // Opens the device's gallery picker for one image (the in-game gallery of
  // the pictures folder where the device has none); a picked file becomes the photo.
  void ShowMediaPicker();
  // Makes the image file at `path` the photo; an unreadable file changes nothing.
  void TakePhoto(const std::string& path);
};
