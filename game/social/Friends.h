#pragma once
// One friend in the friends window: shows the friend's name, picture and
// gender (on its first frame it moves its list to local x = 50), and its
// invite button invites the friend to a private race: the time service
// stamps the invitation, the friend's record gets it, and the inviter goes
// into the hidden room named after its own player ID, which the relay opens
// to the two of them only.

#include <cstdint>
#include <optional>

#include "game/social/PlayerEntry.h"
#include "game/social/service_time.h"

class MuiltyplayerMode;

class Friends : public PlayerEntry {
 public:
  engine::Ref<MuiltyplayerMode> Muiltyplayer;  // the multiplayer controller, on the object "Muiltyplayer"
  engine::Obj InviteButton;                    // bound to InvitePlayer
  engine::Obj loading;                         // shown while the invitation is sent
  std::optional<social::ServiceTime> TimeNow;  // the service's time, last fetched

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

  // Starts an invitation: asks the time, then sends it.
  void InvitePlayer();
  // Writes the invitation stamped TimeNow into the friend's record; once
  // stored, joins the own room.
  void SendInviation();

  // Where an invitation stands.
  enum class InviteState { Idle, FetchingTime, Sending, Joining };
  InviteState State() const { return state_; }

 private:
  void NotSent(const std::string& name, const std::string& why);

  InviteState state_ = InviteState::Idle;
};
