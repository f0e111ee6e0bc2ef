#pragma once
// The picture chooser of the sign-up forms: a built-in avatar (index from 1)
// or, at index 0, the photo picked with the photo picker.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/engine.h"

class upload_image;

class chose_avatar : public engine::Component {
 public:
  std::vector<std::shared_ptr<engine::Sprite>> Avatars;  // the avatar pictures
  int ProfileImage = 0;                                  // the chosen index (0: the photo)
  bool ThereIsImage = false;                             // a photo is chosen
  std::optional<std::vector<std::uint8_t>> ImageData;    // the photo's PNG bytes
  engine::Ref<upload_image> Uploader;                    // the photo picker
  engine::Obj Result, ResultMaster, GoogleResult;        // pictures that show the choice

  // Chooses avatar `_set`, or the picked photo for 0.
  void ChangeImage(int _set);
};
