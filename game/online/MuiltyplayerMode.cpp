#include "game/online/MuiltyplayerMode.h"

#include <algorithm>
#include <utility>

#include "game/online/Anemy.h"
#include "game/online/Me.h"
#include "game/online/OnlineOpritions.h"
#include "game/online/OnlineVoice.h"
#include "game/online/race_rules.h"
#include "game/appearance/FullCharacterSkinning.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "game/shell/scene_names.h"
#include "game/shell/ui_access.h"
#include "platform/cloud/analytics_service.h"
#include "platform/engine/world.h"

namespace {

// Every room this controller makes holds two players and forgets a leaver's cached objects.
net::RoomOptions RoomOptionsFor(bool visible) {
  net::RoomOptions options;
  options.max_players = 2;
  options.open = true;
  options.visible = visible;
  options.cleanup_cache_on_leave = true;
  return options;
}

// Creation attempts with a new decimal name before the relay is left to pick one.
constexpr int kNamedRandomCreations = 3;
// How long a player waits alone in a random room before looking for another
// waiting player again (drawn anew each time, so that two such players part).
constexpr float kAloneLeast = 3, kAloneMost = 7;

using ui_access::SetInteractable;
using ui_access::SetShown;
using ui_access::SetText;

}  // namespace

net::Multiplayer* MuiltyplayerMode::Service() const { return GetWorld().GetServices().Get<net::Multiplayer>(); }

void MuiltyplayerMode::OnCreate() {
  GetWorld().GetDevice().screen_sleep_timeout = -1;
  Object().DontDestroyOnLoad();
  if (playerInstance && playerInstance.Get() != this) {
    Object().Destroy();
    return;
  }
  playerInstance = this;
  if (net::Multiplayer* service = Service()) Keep(service->AddListener(this));
}

void MuiltyplayerMode::Muiltyplayer() {
  if (!SignInInfo::IsPlayerSignIn) {
    if (_error_massage) {
      _error_massage->Object().Show();
      _error_massage->ShowError("ShouldSignIn");
    }
    return;
  }
  if (!SignInInfo::IsDataLoaded) {
    GetLog().Info("NO NO NO");
    return;
  }
  if (request_on_its_way_ || Matching) return;  // one room request at a time
  if (auto* analytics = GetWorld().GetServices().Get<cloud::AnalyticsService>())
    analytics->LogEvent("select_content", {{"item_id", "MuiltyplayerClick"}});
  problem_key_.clear();
  if (Connected) {
    EnterMatchingLook();
    JoinRandomRoom();
  } else {
    if (net::Multiplayer* service = Service()) {
      service->SetGameVersion(GameVersion);
      service->ConnectUsingSettings();
    }
    GetLog().Info("Connecting...");
    EnterMatchingLook();
  }
  MuiltyplayerMatchStart = true;
}

void MuiltyplayerMode::TryConnect() {
  net::Multiplayer* service = Service();
  if (!service) return;
  service->SetGameVersion(GameVersion);
  service->ConnectUsingSettings();
  GetLog().Info("Connecting...");
}

void MuiltyplayerMode::JoinCostumRoom(std::string _roomID, std::string partner) {
  RoomID = std::move(_roomID);
  room_partner_ = std::move(partner);
  CustomRoom = true;
  problem_key_.clear();
  TryConnect();
}

void MuiltyplayerMode::EnterMatchingLook() {
  Matching = true;
  SetInteractable(MuiltyplayerButton, false);
  SetShown(LoadingIcon, true);
  SetShown(CancaleButton, true);
  SetShown(LoadingText, true);
  // The caption the scene gave it comes back after a problem was shown there.
  if (!looking_caption_.empty()) SetText(LoadingText, std::exchange(looking_caption_, {}));
  SetShown(Text, false);
}

void MuiltyplayerMode::LeaveMatchingLook() {
  Matching = false;
  SetShown(LoadingIcon, false);
  SetShown(CancaleButton, false);
  SetShown(LoadingText, false);
  SetShown(Text, true);
  SetInteractable(MuiltyplayerButton, true);
}

void MuiltyplayerMode::OnConnectedToMaster() {
  GetLog().Info("Connected!");
  Connected = true;
  // A named room (an invitation) wins over a random one.
  if (CustomRoom) {
    GetWorld().GetScenes().Load(kOnlineScene);
    SendNamedRequest();
  } else if (MuiltyplayerMatchStart) {
    JoinRandomRoom();
  }
}

void MuiltyplayerMode::SendNamedRequest() {
  net::Multiplayer* service = Service();
  if (!service || !RoomID) return;
  request_on_its_way_ = true;
  random_room_ = false;
  net::RoomOptions options = RoomOptionsFor(false);
  options.allowed_uid = room_partner_;
  service->JoinOrCreateRoom(*RoomID, options);
  GetLog().Info("Join Costum Room With ID: " + *RoomID);
}

void MuiltyplayerMode::JoinRandomRoom() {
  GetLog().Info("Try To Join RandomRoom...");
  if (WhiteScreen) WhiteScreen->SetBool("Run", true);
  net::Multiplayer* service = Service();
  if (!service) return;
  request_on_its_way_ = true;
  random_creations_ = 0;
  random_room_ = true;
  service->JoinRandomRoom();
  if (!Anemy) GetWorld().GetScenes().Load(kOnlineScene);
}

void MuiltyplayerMode::OnJoinRandomFailed(int code, const std::string& message) {
  GetLog().Info("Join RandomRoom Failed!:Code:" + std::to_string(code) + " Message:" + message);
  CreateRandomRoom();
}

void MuiltyplayerMode::CreateRandomRoom() {
  net::Multiplayer* service = Service();
  if (!service) return;
  request_on_its_way_ = true;
  ++random_creations_;
  // After a few names taken, the relay picks a free one.
  const std::string name =
      random_creations_ <= kNamedRandomCreations ? std::to_string(GetRandom().Range(0, 1000000)) : std::string();
  service->CreateRoom(name, RoomOptionsFor(true));
}

void MuiltyplayerMode::OnJoinRoomFailed(int code, const std::string& message) {
  GetLog().Info("Join Costum Room Failed!:Code:" + std::to_string(code) + " Message:" + message);
  request_on_its_way_ = false;
  Stop("RoomNotJoined", "The race room cannot be joined: " + message);
}

void MuiltyplayerMode::CreateCostumRoom(std::string _roomID) {
  GetLog().Info("Create Room");
  GetWorld().GetScenes().Load(kOnlineScene);
  RoomID = std::move(_roomID);
  room_partner_.clear();
  CustomRoom = true;
  SendNamedRequest();
}

void MuiltyplayerMode::OnCreateRoomFailed(int code, const std::string& message) {
  GetLog().Info("Create Room Failed!:Code:" + std::to_string(code) + " Message:" + message);
  if (CustomRoom) {
    request_on_its_way_ = false;
    Stop("RoomNotJoined", "The race room cannot be made: " + message);
    return;
  }
  if (random_creations_ <= kNamedRandomCreations) {
    CreateRandomRoom();  // another decimal name, or the relay's own pick after a few
    return;
  }
  request_on_its_way_ = false;
  Stop("RoomNotJoined", "No race room can be made: " + message);
}

void MuiltyplayerMode::OnJoinedRoom() {
  GetLog().Info("You Are In Room!");
  request_on_its_way_ = false;
  PlayerSet::MuiltyPlayerStart = true;
  if (Anemy) GetWorld().GetScenes().Load(kOnlineScene);
  if (engine::Obj op = GetWorld().Find("Online Op")) {
    onlineOP = op.GetComponent<OnlineOpritions>();
    if (onlineOP) CameraReserve = onlineOP->CameraReserve;
  }
  if (WhiteScreen) WhiteScreen->SetBool("Run", false);
  StartGame = true;
  approach_z_.reset();
  StartRoutine(CreateCharacter(static_cast<float>(race::kSpawnDelay)));
  if (random_room_) StartRoutine(RematchWhileAlone());
}

engine::Routine MuiltyplayerMode::RematchWhileAlone() {
  co_await engine::Wait(GetRandom().Range(kAloneLeast, kAloneMost));
  net::Multiplayer* service = Service();
  const bool alone = onlineOP && !onlineOP->_anemy_player && !onlineOP->MatchStarting;
  if (!alone || !service || !service->InRoom()) co_return;
  GetLog().Info("No opponent yet: looking again");
  // Looking again starts with a new connection, for which the server is
  // asked again where to look: another relay may have a player waiting by now.
  rematching_ = true;
  service->Disconnect();
}

engine::Routine MuiltyplayerMode::CreateCharacter(float TimeDelay) {
  if (onlineOP && onlineOP->LookingForAdviseray) onlineOP->LookingForAdviseray->Object().Show();
  co_await engine::Wait(TimeDelay);
  if (engine::Obj camera = GetWorld().Find("Main Camera")) camera.Hide();
  net::Multiplayer* service = Service();
  if (!service) co_return;
  engine::Obj racer = service->Instantiate("Character", {0, race::kStartY, 0}, {0, 0, 0, 0});
  if (!racer) co_return;
  if (auto me = racer.GetComponent<::Me>()) me->SetEnabled(true);
  if (auto anemy = racer.GetComponent<::Anemy>()) anemy->SetEnabled(false);
  if (auto voice = racer.GetComponent<OnlineVoice>()) voice->SetEnabled(false);
  if (engine::Obj speaker = racer.Child("Speaker")) speaker.Hide();
  if (auto look = racer.GetComponentInChildren<FullCharacterSkinning>()) look->IsMuiltPlayers = true;
  float lane = race::kSecondLane;
  if (!onlineOP || !onlineOP->_anemy_player) {
    IsImFirst = true;
    GetLog().Info("I'm First!");
    lane = race::kFirstLane;
  } else {
    IsImFirst = false;
    GetLog().Info("I'm Second!");
  }
  racer.SetPosition({lane, race::kStartY, 0});
}

void MuiltyplayerMode::OnFrame() {
  if (MuiltyplayerButton && SignInInfo::IsPlayerSignIn) {
    if (!SignInInfo::IsDataLoaded) SetInteractable(MuiltyplayerButton, false);
    else if (!Matching) SetInteractable(MuiltyplayerButton, true);
  }
  if (!StartGame) return;
  if (!Me || !Anemy) {
    Me = GetWorld().Find("Me");
    Anemy = GetWorld().Find("Anemy");
  }
}

// The camera approach frames the boats before the start: the first racer's
// camera glides to z 2.4, the second's to 0.5. It runs after the camera rig
// has placed the camera (the rig would put it back every frame) and only
// until the race runs: pulled towards a fixed z during the race, the camera
// would fall further behind the further the boat goes.
void MuiltyplayerMode::OnLateFrame() {
  if (!StartGame || !Me || !Anemy) return;
  if (onlineOP && onlineOP->MatchStarting) return;
  auto me = Me.GetComponent<::Me>();
  if (!me || !me->Cam) return;
  const engine::Vec3 p = me->Cam.Position();
  if (!approach_z_) approach_z_ = p.z;
  const float z = IsImFirst ? race::kFirstCameraZ : race::kSecondCameraZ;
  const float t = std::clamp(static_cast<float>(GetTime().DeltaTime()) * 2.1f, 0.0f, 1.0f);
  *approach_z_ += (z - *approach_z_) * t;
  me->Cam.SetPosition({p.x, p.y, *approach_z_});
}

void MuiltyplayerMode::CacaleConnecting() {
  if (net::Multiplayer* service = Service()) service->Disconnect();
  request_on_its_way_ = false;
  MuiltyplayerMatchStart = false;
  LeaveMatchingLook();
}

void MuiltyplayerMode::CancelConnection() {
  if (WhiteScreen) WhiteScreen->SetBool("Run", true);
  StartRoutine(LeaveRoom(0.5f));
  engine::Guarded([&] {
    if (net::Multiplayer* service = Service()) {
      service->Disconnect();
      service->LeaveRoom();
    }
  });
  SetShown(CameraReserve, true);
}

engine::Routine MuiltyplayerMode::LeaveRoom(float _t) {
  co_await engine::Wait(_t);
  if (onlineOP) onlineOP->LeaveRoomNow();
  else DeletThis();
}

void MuiltyplayerMode::Disconnection() {
  engine::Guarded([&] {
    net::Multiplayer* service = Service();
    if (service && service->IsConnected() && service->InRoom()) {
      service->LeaveRoom();
      service->Disconnect();
    }
  });
}

void MuiltyplayerMode::DeletThis() { Object().Destroy(); }

void MuiltyplayerMode::OnDestroy() {
  if (playerInstance.Get() == this) playerInstance = {};
}

void MuiltyplayerMode::OnLeftRoom() {
  GetLog().Info("You Are Left The Room!");
  if (!rematching_) return;
  // A fresh race scene; the random matchmaking follows the new connection.
  StartGame = false;
  Me = {};
  Anemy = {};
  onlineOP = {};
  GetWorld().GetScenes().Load(kOnlineScene);
}

void MuiltyplayerMode::OnDisconnected(const std::string& reason) {
  Connected = false;
  if (std::exchange(rematching_, false)) {
    // Our own close to look again: once connected, the random matchmaking
    // goes on wherever the server now says; a failed connect ends it.
    request_on_its_way_ = true;
    TryConnect();
    return;
  }
  const bool was_matching = request_on_its_way_ || (Matching && !StartGame);
  request_on_its_way_ = false;
  const bool racing = StartGame && onlineOP && onlineOP->Result() == RaceResult::kNone;
  if (was_matching || racing) Stop("NoConnection", "The race server cannot be reached: " + reason);
}

void MuiltyplayerMode::OnPlayerSuspended(std::uint32_t) {
  GetLog().Warning("The opponent's link was lost: reconnecting");
  if (onlineOP) onlineOP->SetOpponentReconnecting(true);
}

void MuiltyplayerMode::OnPlayerResumed(std::uint32_t) {
  GetLog().Info("The opponent is back");
  if (onlineOP) onlineOP->SetOpponentReconnecting(false);
}

void MuiltyplayerMode::OnReconnecting() {
  GetLog().Warning("The link to the race server was lost: reconnecting");
  if (onlineOP) onlineOP->SetOwnReconnecting(true);
}

void MuiltyplayerMode::OnReconnected() {
  GetLog().Info("Back in the race room");
  if (onlineOP) onlineOP->SetOwnReconnecting(false);
}

void MuiltyplayerMode::Stop(const std::string& key, const std::string& message) {
  problem_key_ = key;
  GetLog().Warning("The race stopped: " + message);
  MuiltyplayerMatchStart = false;
  CustomRoom = false;
  if (WhiteScreen) WhiteScreen->SetBool("Run", false);
  // On the race scene its controller shows the way back; on the menu the
  // matching look says what happened and its cancel button is the way back.
  if (engine::Obj op = GetWorld().Find("Online Op"); op && op.GetComponent<OnlineOpritions>()) {
    onlineOP = op.GetComponent<OnlineOpritions>();
    onlineOP->ShowProblem(key, message);
    return;
  }
  SetShown(LoadingIcon, false);
  if (looking_caption_.empty()) looking_caption_ = ui_access::TextOf(LoadingText);
  SetText(LoadingText, message);
}
