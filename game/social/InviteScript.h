#pragma once
// The invitation popup: shown by the profile controller when the own record
// holds an invitation. Each showing asks the time service; a fresh
// invitation (between 60 s ahead and 60 s old) from one of the player's own
// friends shows the panel with the inviter, whose buttons join the
// inviter's room or refuse. The popup hides itself after 7 s.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/account/menu_links.h"
#include "game/shell/ProfileRoundTrip.h"
#include "game/social/player_picture.h"
#include "game/social/service_time.h"

class Database;
class MuiltyplayerMode;

class InviteScript : public InvitationPopup {
 public:
  std::optional<social::ServiceTime> TimeNow;  // the service's time, as this showing fetched it
  engine::Obj Name;                          // the inviter's name
  engine::Obj ProfileImage;                  // the inviter's picture
  engine::Obj InvitePannar;                  // the panel with the inviter and the buttons
  engine::Ref<MuiltyplayerMode> muiltyplayers;
  engine::Ref<Database> db;
  std::optional<User> UpdateInfo;            // the inviter's record as last read
  social::Sprites Avatars;

  static constexpr double kShownSeconds = 7;
  static constexpr std::int64_t kFreshSeconds = 60;

  void OnCreate() override;
  void OnEnable() override;
  // true joins the inviter's room; false clears the invitation from the own record.
  void Event(bool _set);
  void LoadData();
  void UpdateProfile();

  // Whether an invitation `age` seconds old is fresh: at most 60 s ahead,
  // less than 60 s old.
  static bool IsFresh(std::int64_t age);

 private:
  void OnTime(std::optional<social::ServiceTime> now, const std::string& error);
  bool FromAFriend() const;

  std::string invited_;  // InviteTime of this showing
  ProfileRoundTrip round_trip_{*this, UpdateInfo};
  std::shared_ptr<engine::Texture> photo_ = social::NewPhotoTexture();
  engine::RoutineId hide_{};
};
