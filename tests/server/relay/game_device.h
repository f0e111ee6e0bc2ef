#pragma once
// A game's multiplayer client (RelayMultiplayer over the ENet transport) in
// a world of its own, with what its listener heard, for tests against a
// real relay.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/enet_transport.h"
#include "platform/net/relay_multiplayer.h"

namespace vorkan::relay_test {

struct GameDevice : net::MultiplayerListener {
  explicit GameDevice(net::SettingsSource settings) {
    client = std::make_unique<net::RelayMultiplayer>(world, std::make_unique<net::EnetTransport>(std::move(settings)));
    client->SetGameVersion("1.0");
    listening = client->AddListener(this);
    client->RegisterTemplate(
        {"Character", [this](engine::World& w) {
           auto o = w.CreateObject("Character");
           auto id = o.AddComponent<net::NetworkIdentity>();
           id->OnRpc<int>("Harp", [this](const net::RpcSender& s, int mode) {
             harps.push_back(s.uid + ":" + std::to_string(mode));
             calls.push_back(s.uid + " Harp " + std::to_string(mode));
           });
           auto none = [this, id](const char* method) {
             id->OnRpc<>(method, [this, method](const net::RpcSender& s) { calls.push_back(s.uid + " " + method); });
           };
           auto text = [this, id](const char* method) {
             id->OnRpc<std::string>(method, [this, method](const net::RpcSender& s, std::string v) {
               calls.push_back(s.uid + " " + method + " " + v);
             });
           };
           none("SetAnemyRichTheEndline"), none("AnemyWin"), none("resend");
           text("DubegTest"), text("SetAnemyInfo");
           id->OnRpc<float>("SetZpos", [this](const net::RpcSender& s, float z) {
             calls.push_back(s.uid + " SetZpos " + std::to_string(static_cast<long long>(z)));
           });
           return o;
         }});
  }
  // Connects to `address` as the player of `token`.
  GameDevice(net::RelayAddress address, std::string token)
      : GameDevice([address, token](const std::string&, std::string&) {
          return std::optional<net::ConnectSettings>(net::ConnectSettings{address, token, "vorkan"});
        }) {}

  void OnJoinedRoom() override { joined = true; }
  void OnRemoteObjectCreated(engine::Obj o) override { copies.push_back(o), ++created; }
  void OnRemoteObjectDestroyed(engine::Obj) override { ++destroyed; }
  void OnJoinRandomFailed(int, const std::string&) override { client->CreateRoom("", {2, true, true, true}); }
  void OnLeftRoom() override { left = true; }
  void OnDisconnected(const std::string& reason) override { disconnected = reason; }
  void OnPlayerSuspended(std::uint32_t actor) override { events.push_back("suspended " + std::to_string(actor)); }
  void OnPlayerResumed(std::uint32_t actor) override { events.push_back("resumed " + std::to_string(actor)); }
  void OnReconnecting() override { events.push_back("reconnecting"); }
  void OnReconnected() override { events.push_back("reconnected"); }

  engine::World world;
  std::unique_ptr<net::RelayMultiplayer> client;
  engine::Connection listening;  // ends with the client
  bool joined = false, left = false;
  int created = 0, destroyed = 0;
  std::vector<engine::Obj> copies;  // remote copies, in order
  std::string disconnected;         // the reason, once disconnected
  std::vector<std::string> events;  // suspensions and reconnections, in order
  std::vector<std::string> harps;
  std::vector<std::string> calls;  // every RPC heard on a racer: "<sender uid> <method>[ <argument>]"
};

// Steps the devices' worlds in real time (and lets their network threads
// work) until `done` holds or `limit` passes; true when it held.
inline bool StepUntil(const std::vector<GameDevice*>& devices, const std::function<bool()>& done,
                      std::chrono::milliseconds limit) {
  using namespace std::chrono_literals;
  auto start = std::chrono::steady_clock::now();
  auto last = start;
  while (!done()) {
    auto now = std::chrono::steady_clock::now();
    if (now - start > limit) return false;
    double elapsed = std::chrono::duration<double>(now - last).count();
    last = now;
    for (auto* d : devices) d->world.Step(elapsed);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace vorkan::relay_test
