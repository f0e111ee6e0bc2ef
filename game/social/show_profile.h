#pragma once
// The profile viewer: a card with one player's picture, name, gender, flag,
// fish, wins, win rate and short ID. For another player it offers a button
// that sends a friend request, and a button copies the short ID.

#include <memory>
#include <optional>
#include <string>

#include "game/shell/ProfileRoundTrip.h"
#include "game/shell/profile_viewer.h"
#include "game/social/player_picture.h"

class show_profile : public ProfileViewer {
 public:
  engine::Obj AddFriendButton;  // bound to AddFriend
  social::Sprites Avatars;      // by Avatar
  social::Sprites Sex;          // [0] female, [1] male
  engine::Obj Gender;           // the gender icon
  engine::Obj PresonalImage;    // the avatar or photo
  engine::Obj Name, flag, Fish, NumberOfWins, ProbabilityOfWin, IDUser;
  User User_;                   // the record on show
  social::Sprites Flags;        // by Country

  void ShowProfile(const User& _set, const std::vector<std::uint8_t>& _imag_data, bool IsMe) override;
  // Sends the shown player a friend request (no duplicate check).
  void AddFriend();
  // Puts the shown short ID on the clipboard.
  void CopyID();

  // The win-rate label of `wins` and `losses`, absent without games:
  // single-precision wins / games * 100, truncated.
  static std::optional<std::string> WinRate(int wins, int losses);

 private:
  std::optional<User> fresh_;  // the round trip's copy (unused: the request reads afresh)
  ProfileRoundTrip round_trip_{*this, fresh_};
  std::shared_ptr<engine::Texture> photo_;
};
