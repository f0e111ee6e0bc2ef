#pragma once
// One real device in a race against a scripted peer, on the in-memory relay:
// the device runs the game's race scene and matchmaking, the peer is a bare
// client with a racer that only records what it is sent and sends what the
// test tells it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/online/Anemy.h"
#include "game/online/Me.h"
#include "game/online/MuiltyplayerMode.h"
#include "game/online/OnlineOpritions.h"
#include "game/online/PlayerRPC.h"
#include "game/scenes/online/online_scene.h"
#include "game/scenes/scenes.h"
#include "game/scenes/ui_builder.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "game/shell/records.h"
#include "platform/engine/engine.h"
#include "platform/net/network_identity.h"
#include "platform/net/relay_multiplayer.h"
#include "tests/platform/net/fake_relay.h"
#include "tests/support/fakes/fake_document_store.h"
#include "tests/support/log_recorder.h"

namespace online_test {

inline constexpr double kFrame = 1.0 / 60;
inline constexpr const char* kMe = "uid-me";
inline constexpr const char* kPeer = "uid-peer";

inline User Profile(const std::string& id, const std::string& name, int diamonds) {
  User u;
  u.ID = id;
  u.Name = name;
  u.IsThereAvatar = true;
  u.Avatar = 1;
  u.Gender = 'M';
  u.Fish = 100;
  u.Diamond = diamonds;
  return u;
}

// What the peer's racer was sent, with the game time of the peer's world.
struct Received {
  std::string method;
  std::vector<net::RpcArg> args;
  double at;
};

class RaceRig {
 public:
  RaceRig() {
    MuiltyplayerMode::playerInstance = {};  // one game per world
    PlayerSet::Reset();
    SignInInfo::Reset();
    SignInInfo::IsPlayerSignIn = true;
    SignInInfo::IsDataLoaded = true;
    SignInInfo::PlayerID = kMe;
    store->Put(std::string("User/") + kMe, json::Write(Profile(kMe, "Salem", 5)));
    store->Put(std::string("User/") + kPeer, json::Write(Profile(kPeer, "Noor", 5)));

    device.GetServices().Provide<cloud::DocumentStore>(store);
    client = std::make_shared<net::RelayMultiplayer>(device, relay.Connect(kMe));
    device.GetServices().Provide<net::Multiplayer>(client);
    device.GetScenes().Register(kSinglePlayerScene, [](engine::World& w) {
      scenes::online::BuildMultiplayerButton(w, ui::Canvas(w));
    });
    device.GetScenes().Register(kOnlineScene, scenes::BuildOnlineScene);
    client->RegisterTemplate(scenes::online::RacerTemplate());
    device.GetScenes().Load(kSinglePlayerScene);
    device.Step(0);

    auto peer_link = relay.Connect(kPeer);
    peer_transport = peer_link.get();
    peer_client = std::make_shared<net::RelayMultiplayer>(peer, std::move(peer_link));
    peer.GetServices().Provide<net::Multiplayer>(peer_client);
    peer_client->SetGameVersion(MuiltyplayerMode().GameVersion);  // players of one version meet
    peer_client->RegisterTemplate({"Character", [this](engine::World& w) {
                                     engine::Obj o = w.CreateObject("Character");
                                     auto id = o.AddComponent<net::NetworkIdentity>();
                                     Record(*id);
                                     return o;
                                   }});
  }
  ~RaceRig() {
    MuiltyplayerMode::playerInstance = {};
    PlayerSet::Reset();
    SignInInfo::Reset();
  }

  // The device talks to the relay as `uid` from now on (an empty uid is refused at hello).
  void DeviceConnectsAs(const std::string& uid) { DeviceConnectsThrough(relay.Connect(uid)); }
  // The device talks through `transport` from now on.
  void DeviceConnectsThrough(std::unique_ptr<net::RelayTransport> transport) {
    client = std::make_shared<net::RelayMultiplayer>(device, std::move(transport));
    device.GetServices().Provide<net::Multiplayer>(client);
    client->RegisterTemplate(scenes::online::RacerTemplate());
    device.GetScenes().Load(kSinglePlayerScene);  // a menu whose matchmaking listens to it
    device.Step(0);
  }

  // Steps both worlds one frame.
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) {
      device.Step(kFrame);
      peer.Step(kFrame);
    }
  }
  void RunFor(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }
  bool RunUntil(const std::function<bool()>& done, double most_seconds) {
    for (int i = 0; i < static_cast<int>(most_seconds / kFrame); ++i) {
      if (done()) return true;
      Frames();
    }
    return done();
  }

  // The peer waits in a random room of its own, with its racer spawned.
  bool PeerWaitsInARoom() {
    peer_client->CreateRoom("424242", {2, true, true, true});
    Frames(2);
    if (!peer_client->InRoom()) return false;
    peer_racer = peer_client->Instantiate("Character", {0.4f, 0.15f, 0}, {});
    return static_cast<bool>(peer_racer);
  }
  // The device's player taps the multiplayer button and the race begins
  // (the countdown has ended).
  bool RaceBegins() {
    if (!PeerWaitsInARoom()) return false;
    device.GetInput().Tap(device.Find("MuiltyplayerButton"));
    return RunUntil([&] { return Op() && Op()->MatchStarting; }, 15);
  }
  // The peer's racer calls `method` on the device.
  void PeerSends(const std::string& method, std::vector<net::RpcArg> args = {}) {
    peer_client->Rpc(peer_racer.Require<net::NetworkIdentity>(), method, net::RpcTarget::kOthers, std::move(args));
    Frames(2);
  }
  // The peer's copy of the device's racer calls `method` on its owner.
  void PeerSendsFromCopy(const std::string& method) {
    for (auto& id : peer.FindComponents<net::NetworkIdentity>())
      if (!id->IsMine()) peer_client->Rpc(*id, method, net::RpcTarget::kOthers, {});
    Frames(2);
  }
  // The peer says its look and who it is, as a racer does when it starts.
  void PeerAnnounces(const std::string& id = kPeer) {
    PeerSends("DubegTest", {std::string(R"({"Id":")") + id +
                            R"(","Gender":0,"Cloth":0,"HeadCloth":0,"Boat":0,"Mostoch":0,"Rosaries":0,"Glass":0})"});
    PeerSends("SetAnemyInfo", {id});
  }

  OnlineOpritions* Op() const { return device.FindComponent<OnlineOpritions>().Get(); }
  Me* LocalRacer() const {
    OnlineOpritions* op = Op();
    return op && op->_me_player ? op->_me_player.GetComponent<Me>().Get() : nullptr;
  }
  engine::Obj Copy() const { return Op() ? Op()->_anemy_player : engine::Obj(); }
  std::vector<Received> Sent(const std::string& method) const {
    std::vector<Received> out;
    for (const Received& r : received)
      if (r.method == method) out.push_back(r);
    return out;
  }

  net::testing::FakeRelay relay;
  net::testing::FakeRelay elsewhere;  // another relay, for a device that may move between two
  std::shared_ptr<test_support::FakeDocumentStore> store = std::make_shared<test_support::FakeDocumentStore>();
  engine::World device;
  std::shared_ptr<net::RelayMultiplayer> client;
  engine::World peer;
  std::shared_ptr<net::RelayMultiplayer> peer_client;
  net::testing::FakeTransport* peer_transport = nullptr;  // owned by peer_client
  engine::Obj peer_racer;
  std::vector<Received> received;

 private:
  // The peer's racer answers every race message by recording it.
  void Record(net::NetworkIdentity& id) {
    auto note = [this](std::string method) {
      return [this, method](const net::RpcSender&) { received.push_back({method, {}, peer.GetTime().time}); };
    };
    for (const char* m : {"resend", "revive", "AnemyWin", "SetAnemyRichTheEndline"}) id.OnRpc<>(m, note(m));
    id.OnRpc<int>("Harp", [this](const net::RpcSender&, int v) {
      received.push_back({"Harp", {std::int32_t{v}}, peer.GetTime().time});
    });
    id.OnRpc<int>("ShowEmojiInAnemy", [this](const net::RpcSender&, int v) {
      received.push_back({"ShowEmojiInAnemy", {std::int32_t{v}}, peer.GetTime().time});
    });
    id.OnRpc<float>("SetZpos", [this](const net::RpcSender&, float z) {
      received.push_back({"SetZpos", {z}, peer.GetTime().time});
    });
    for (const char* m : {"DubegTest", "SetAnemyInfo"})
      id.OnRpc<std::string>(m, [this, m = std::string(m)](const net::RpcSender&, std::string s) {
        received.push_back({m, {s}, peer.GetTime().time});
      });
  }
};


}  // namespace online_test
