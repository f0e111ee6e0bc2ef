#pragma once
// Matchmaking: brings two players together for an online race. It lives on
// the menu's "Muiltyplayer" object, survives scene loads and is the only live
// instance: it connects to the multiplayer service, joins a random room or a
// named one (an invitation's), switches to the race scene, spawns the local
// racer and takes the player back out of the room.
//
// One room request is on its way at a time; a named request (an
// invitation) wins over a random one. A failure the player can do nothing
// about within the service (no relay, a lost link, a full or closed named
// room) is shown with the way back, never waited on forever.

#include <optional>
#include <string>

#include "game/shell/race_hooks.h"
#include "platform/engine/engine.h"
#include "platform/net/multiplayer.h"

class ErrorsMasseges;
class OnlineOpritions;

class MuiltyplayerMode : public MatchmakingHooks, public net::MultiplayerListener {
 public:
  engine::Ref<ErrorsMasseges> _error_massage;
  engine::Obj MuiltyplayerButton;
  engine::Ref<engine::Animator> WhiteScreen;  // bool "Run" shows the white cover
  engine::Obj LoadingIcon, LoadingText, CancaleButton;
  engine::Obj Text;  // the button's idle caption
  engine::Obj CameraReserve;
  std::string GameVersion = "1.0";
  bool IsImFirst = false;
  engine::Obj Me, Anemy;
  static inline engine::Ref<MuiltyplayerMode> playerInstance;

  void OnCreate() override;
  void OnFrame() override;
  void OnLateFrame() override;
  // The live instance is gone: the next menu's controller takes its place.
  void OnDestroy() override;

  // The multiplayer button: random matchmaking.
  void Muiltyplayer();
  void TryConnect() override;
  // Joins (or creates) the named room of an invitation. With `partner` (the
  // other player's uid) it is an invitation room: the relay lets only the two
  // of them in, and one of the two is its name.
  void JoinCostumRoom(std::string _roomID, std::string partner = {});
  void JoinRandomRoom();
  void CreateRandomRoom();
  void CreateCostumRoom(std::string _roomID);
  // Cancel on the menu while matching.
  void CacaleConnecting();
  // Leaving from the race scene: white cover, leave and disconnect, menu after 0.5 s.
  void CancelConnection();
  // The race is over: leave the room and disconnect.
  void Disconnection();
  void DeletThis();
  void ShowPolsy() {}
  void DebugOnScreen(const std::string&) {}

  void OnConnectedToMaster() override;
  void OnJoinedRoom() override;
  void OnJoinRandomFailed(int code, const std::string& message) override;
  void OnJoinRoomFailed(int code, const std::string& message) override;
  void OnCreateRoomFailed(int code, const std::string& message) override;
  void OnLeftRoom() override;
  void OnDisconnected(const std::string& reason) override;
  void OnPlayerSuspended(std::uint32_t actor) override;
  void OnPlayerResumed(std::uint32_t actor) override;
  void OnReconnecting() override;
  void OnReconnected() override;

  // Why matching or the race stopped (empty while nothing went wrong).
  const std::string& ProblemKey() const { return problem_key_; }
  // The room request on its way, for the bots' trace.
  bool RequestOnItsWay() const { return request_on_its_way_; }

 private:
  net::Multiplayer* Service() const;
  void EnterMatchingLook();
  void LeaveMatchingLook();
  // Stops matching or the race for `key` with the player-facing `message`.
  void Stop(const std::string& key, const std::string& message);
  void SendNamedRequest();
  engine::Routine CreateCharacter(float TimeDelay);
  // Alone in a random room for a while: another player may be waiting alone
  // in a room of its own (both asked at the same moment), so look again.
  engine::Routine RematchWhileAlone();
  engine::Routine LeaveRoom(float _t);

  engine::Ref<OnlineOpritions> onlineOP;
  bool Matching = false;
  bool MuiltyplayerMatchStart = false;
  std::optional<std::string> RoomID;
  std::string room_partner_;  // the other player of an invitation room; empty for any named room
  bool CustomRoom = false;
  bool StartGame = false;
  bool request_on_its_way_ = false;
  int random_creations_ = 0;  // creation attempts of the current random request
  bool random_room_ = false;  // the room joined came from random matchmaking
  bool rematching_ = false;   // closed the connection to look for an opponent again
  std::string problem_key_;
  std::string looking_caption_;
  std::optional<float> approach_z_;  // where the camera approach has brought the camera  // the matching caption a problem message took the place of
};
