/*
 * Records the picture choice of the sign-up forms and mirrors it on three pictures, dropping the
 * photo's bytes whenever an avatar is chosen.
 */
#include "game/account/chose_avatar.h"

#include "game/shell/ui_access.h"
#include "platform/engine/world.h"
#include "game/account/upload_image.h"

void chose_avatar::ChangeImage(int _set) {
  ProfileImage = _set;
  if (_set != 0) {
    ThereIsImage = false;
    ImageData.reset();
    // An index past the list, such as 9 with 9 avatars, is stored but leaves the pictures
    // unchanged.
    if (_set > 0 && static_cast<std::size_t>(_set) < Avatars.size()) {
      for (engine::Obj picture : {Result, ResultMaster, GoogleResult})
        ui_access::ShowPicture(picture, Avatars[static_cast<std::size_t>(_set)]);
    }
    return;
  }
  ThereIsImage = true;
  engine::Guarded([this] {
    upload_image& picker = *Uploader;
    for (engine::Obj picture : {Result, ResultMaster, GoogleResult}) ui_access::ShowTexture(picture, picker.texture);
    ImageData = picker.ImageBytes;
  });
}
