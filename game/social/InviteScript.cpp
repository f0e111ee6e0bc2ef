#include "game/social/InviteScript.h"

#include <algorithm>

#include "game/account/Database.h"
#include "game/shell/ui_access.h"
#include "game/online/MuiltyplayerMode.h"
#include "game/social/service_time.h"

void InviteScript::OnCreate() {
  round_trip_.read_id = [this] { return ID; };
  round_trip_.on_loaded = [this] {
    if (!UpdateInfo) return;
    ui_access::SetText(Name, UpdateInfo->Name);
    UpdateProfile();
  };
}

bool InviteScript::IsFresh(std::int64_t age) {
  return age >= -kFreshSeconds && age < kFreshSeconds;
}

void InviteScript::OnEnable() {
  ui_access::SetShown(InvitePannar, false);
  TimeNow.reset();  // until this showing's reply
  // The invitation of this showing: taken before the reply can arrive, so
  // the reply is always compared with it.
  invited_ = InviteTime;
  if (hide_) CancelInvoke(hide_);
  hide_ = Invoke([this] { Object().Hide(); }, kShownSeconds);
  social::RequestServiceTime(
      *this, [this](std::optional<social::ServiceTime> now, const std::string& error) { OnTime(now, error); });
}

bool InviteScript::FromAFriend() const {
  if (!db || !db->UpdateInfo) return false;
  const auto& friends = db->UpdateInfo->Friends;
  return std::find(friends.begin(), friends.end(), ID) != friends.end();
}

void InviteScript::OnTime(std::optional<social::ServiceTime> now, const std::string& error) {
  if (!now) {
    // Only this check is skipped: the profile controller stays connected.
    GetLog().Warning("The time service did not answer: " + error);
    return;
  }
  TimeNow = now;
  const std::optional<std::int64_t> age = social::InvitationAge(invited_, *now);
  if (age && IsFresh(*age) && FromAFriend()) {
    GetLog().Info("Yes Its!");
    ui_access::SetShown(InvitePannar, true);
    LoadData();
  } else {
    GetLog().Info("No Its Not!");
    Object().Hide();
  }
}

void InviteScript::LoadData() { round_trip_.Load(); }

void InviteScript::UpdateProfile() {
  if (UpdateInfo) social::ShowPictureOf(*this, *UpdateInfo, ProfileImage, Avatars, photo_);
}

void InviteScript::Event(bool _set) {
  if (_set) {
    // The inviter's room is for the two of them: named after the inviter, who is the other player.
    if (MuiltyplayerMode* matchmaking = muiltyplayers.Get()) matchmaking->JoinCostumRoom(ID, ID);
    return;
  }
  engine::Guarded([this] {
    Database& own = *db;
    if (!own.UpdateInfo) return;
    // Only this invitation goes: a newer one that arrived meanwhile stays.
    own.SaveData([refused = own.UpdateInfo->InvitePlayers](User& record) {
      if (record.InvitePlayers != refused) return false;
      record.InvitePlayers = Invite{};
      return true;
    });
  });
  Object().Hide();
}
