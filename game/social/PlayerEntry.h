#pragma once
// What the friends window's request and friend entries share: the other
// player's id, its record as last read (read again until a read succeeds),
// and the card that shows it (name, picture, gender icon).

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "game/shell/ProfileRoundTrip.h"
#include "game/shell/records.h"
#include "game/social/player_picture.h"
#include "platform/engine/engine.h"

class MassegesBox;

class PlayerEntry : public engine::Component {
 public:
  std::string ID;                           // the other player's id, set by the window
  engine::Obj NameText;                     // its name
  engine::Obj ProfileImage;                 // its avatar or photo
  std::optional<User> UpdateInfo;           // its record as last read
  social::Sprites Avatars;                  // the avatar pictures, by Avatar
  engine::Ref<MassegesBox> masseges_box;    // the window that created the entry
  engine::Obj _Gender;                      // the gender icon
  std::array<std::shared_ptr<engine::Sprite>, 2> Sex;  // [0] male, [1] female

  void OnCreate() override;
  void OnFirstFrame() override;

  // Starts a load of the other player's record.
  void LoadData();
  // Shows the loaded record's picture (the avatar, or the stored photo).
  void UpdateProfile();

 protected:
  // The record was read and shown.
  virtual void OnRecordShown() {}

  ProfileRoundTrip round_trip_{*this, UpdateInfo};

 private:
  void ShowRecord();

  std::shared_ptr<engine::Texture> photo_ = social::NewPhotoTexture();
};
