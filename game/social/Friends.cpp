/*
 * Takes one friend's invitation through a chain of asynchronous steps, with state_ as the lock
 * that lets one run at a time. A press fetches the service's time, the reply fills TimeNow and
 * starts the write to the friend's record, and a stored write leads into the room. A failed time
 * request or write sets the state back to Idle, so the button can be used again.
 */
#include "game/social/Friends.h"

#include "game/shell/ui_access.h"
#include "game/online/MuiltyplayerMode.h"
#include "game/shell/SignInInfo.h"
#include "game/social/service_time.h"
#include "platform/engine/world.h"

void Friends::OnCreate() {
  PlayerEntry::OnCreate();
  if (engine::Obj holder = GetWorld().Find("Muiltyplayer")) Muiltyplayer = holder.GetComponent<MuiltyplayerMode>();
}

void Friends::OnFirstFrame() {
  PlayerEntry::OnFirstFrame();
  if (engine::Obj list = Object().Parent()) {
    engine::Vec3 at = list.LocalPosition();
    at.x = 50;
    list.SetLocalPosition(at);
  }
}

void Friends::OnFrame() {
  // Set again on each frame, so the button follows both the state and the arrival of the friend's
  // record without being told of either.
  ui_access::SetInteractable(InviteButton, state_ == InviteState::Idle && UpdateInfo && !UpdateInfo->Name.empty());
}

void Friends::InvitePlayer() {
  if (state_ != InviteState::Idle) return;
  state_ = InviteState::FetchingTime;
  social::RequestServiceTime(*this, [this](std::optional<social::ServiceTime> now, const std::string& error) {
    if (!now) {
      GetLog().Warning("The time service did not answer: " + error);
      state_ = InviteState::Idle;
      return;
    }
    TimeNow = now;
    SendInviation();
  });
}

void Friends::SendInviation() {
  // A copy, because the callbacks below run later and the invitation and the room must carry the
  // same ID.
  const std::string me = SignInInfo::PlayerID;
  if (!TimeNow || me.empty()) {
    state_ = InviteState::Idle;
    return;
  }
  state_ = InviteState::Sending;
  // The stamp carries the zone's offset, so that the friend ages it as an instant.
  const std::string stamp = social::FormatStamp(*TimeNow);
  GetLog().Info("Time Now Is: " + social::FormatDateTime(TimeNow->wall));
  ui_access::SetShown(loading, true);
  round_trip_.ChangeRecord(
      ID,
      [this, me, stamp](User& friend_record) {
        // Taken before the invitation is set; the messages after the write use the name from it.
        UpdateInfo = friend_record;
        friend_record.InvitePlayers = Invite{me, stamp};
        return true;
      },
      ProfileRoundTrip::Guard::Guarded,
      [this, me](const std::string& error) {
        const std::string name = UpdateInfo ? UpdateInfo->Name : "";
        if (!error.empty()) return NotSent(name, error);
        GetLog().Warning("Invite Sent To " + name + "!");
        state_ = InviteState::Joining;
        // The room lets in only the two of them.
        if (MuiltyplayerMode* matchmaking = Muiltyplayer.Get()) matchmaking->JoinCostumRoom(me, ID);
      });
}

void Friends::NotSent(const std::string& name, const std::string& why) {
  GetLog().Warning("Invite Not Sent To " + name + ": " + why);
  ui_access::SetShown(loading, false);
  state_ = InviteState::Idle;
}
