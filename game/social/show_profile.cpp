/*
 * Fills the profile card from a record the caller hands in, and sends that player a friend request
 * on demand. ShowProfile keeps a copy in User_, which AddFriend takes as its target, so a request
 * goes to the player shown last. The add button is hidden on the own profile, and disabled when
 * the own ID is already among the shown player's requests or friends.
 */
#include "game/social/show_profile.h"

#include <algorithm>

#include "game/shell/ui_access.h"
#include "game/shell/SignInInfo.h"
#include "platform/engine/world.h"

namespace {

bool Holds(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

std::optional<std::string> show_profile::WinRate(int wins, int losses) {
  // No counted race means no rate, which also keeps the division below from having a zero divisor.
  if (wins + losses < 1) return std::nullopt;
  const float share = static_cast<float>(wins) / static_cast<float>(wins + losses);
  const float percent = share * 100.0f;
  // The cast drops the fraction: 2 wins and 1 loss are about 66.67 and show as 66%.
  return std::to_string(static_cast<int>(percent)) + "%";
}

void show_profile::ShowProfile(const User& _set, const std::vector<std::uint8_t>& _imag_data, bool IsMe) {
  ui_access::SetShown(AddFriendButton, !IsMe);
  GetLog().Info("User Country is :" + std::to_string(_set.Country));
  social::ShowSprite(flag, Flags, _set.Country);
  User_ = _set;
  ui_access::SetText(Name, _set.Name);
  ui_access::SetText(Fish, std::to_string(_set.Fish));
  ui_access::SetText(NumberOfWins, std::to_string(_set.Wins));
  ui_access::SetText(IDUser, _set.uID);
  if (auto rate = WinRate(_set.Wins, _set.Lose)) ui_access::SetText(ProbabilityOfWin, *rate);
  if (_set.IsThereAvatar) {
    social::ShowSprite(PresonalImage, Avatars, _set.Avatar);
  } else {
    photo_ = social::NewPhotoTexture();
    social::ShowPhoto(PresonalImage, photo_, _imag_data);
  }
  // The icon for M is at index 1 here but at index 0 in PlayerEntry, so the two Sex lists are not
  // interchangeable.
  social::ShowSprite(Gender, Sex, _set.Gender == u'M' ? 1 : 0);
  if (IsMe) return;
  const std::string& me = SignInInfo::PlayerID;
  ui_access::SetInteractable(AddFriendButton, !(Holds(_set.FriendsRequsts, me) || Holds(_set.Friends, me)));
}

void show_profile::AddFriend() {
  GetLog().Warning("Try To Add Friend...");
  // Disabled before anything is sent, because the change below appends the ID without looking for
  // a duplicate.
  ui_access::SetInteractable(AddFriendButton, false);
  const std::string me = SignInInfo::PlayerID;
  if (User_.ID.empty() || me.empty()) return;  // no id to send to: nothing is sent
  round_trip_.ChangeRecord(
      User_.ID,
      [this, me](User& shown) {
        shown.FriendsRequsts.push_back(me);
        User_ = shown;
        return true;
      },
      ProfileRoundTrip::Guard::Unguarded,
      [this](const std::string& error) {
        if (error.empty()) GetLog().Warning("Add Friend Is Done! In " + User_.Name);
        else GetLog().Warning("Add Friend Is not Done!");
      });
}

void show_profile::CopyID() { GetWorld().GetDevice().clipboard = ui_access::TextOf(IDUser); }
