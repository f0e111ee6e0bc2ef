// vorkan-hostile-peer: a racer that lies, for tests of what an honest game
// does with a hostile opponent. It connects as a game does (the signed-in
// player of its data folder, or one it signs in; the relay from GET /relay),
// joins a named room or a random one, instantiates its "Character" and, once
// the opponent's racer is there, sends what its flags order:
//
//   vorkan-hostile-peer --server URL --data DIR [--email E --password P [--signup]]
//       [--room NAME] [--seconds S] [--win-claim] [--bad-mode] [--far-z]
//       [--broken-cloth] [--impersonate UID] [--resend-flood N]
//
//   --win-claim      2 s after the opponent arrived: "SetAnemyRichTheEndline",
//                    "Harp" 3 and "AnemyWin"
//   --bad-mode       "Harp" 9
//   --far-z          "SetZpos" 1e9
//   --broken-cloth   "DubegTest" whose ClothX is no list of items
//   --impersonate U  "DubegTest" and "SetAnemyInfo" naming U instead of itself
//   --resend-flood N N "resend" calls to the opponent's racer, 20 a frame
//
// Every call it sends is printed as "sent: <method> <argument>"; it prints
// "hostile: joined actor=<n> uid=<uid>" on joining and ends after
// S seconds (10 unless given, at most 300) with "hostile: done sent=<n>",
// exit 0, or "error: ..." on stderr and exit 1 when it never got into a room.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/cloud/cloud_clients.h"
#include "platform/net/relay_multiplayer.h"
#include "platform/net/server_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Orders {
  std::string server, data, email, password, room, impersonate;
  bool signup = false, win_claim = false, bad_mode = false, far_z = false, broken_cloth = false;
  int resend_flood = 0;
  double seconds = 10;
};

int Usage() {
  std::cerr << "usage: vorkan-hostile-peer --server URL --data DIR [--email E --password P [--signup]] [--room NAME]\n"
               "           [--seconds S] [--win-claim] [--bad-mode] [--far-z] [--broken-cloth] [--impersonate UID]\n"
               "           [--resend-flood N]\n";
  return 2;
}

std::optional<Orders> ParseOrders(int argc, char** argv) {
  Orders o;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    std::optional<std::string> v;
    if (flag == "--signup") o.signup = true;
    else if (flag == "--win-claim") o.win_claim = true;
    else if (flag == "--bad-mode") o.bad_mode = true;
    else if (flag == "--far-z") o.far_z = true;
    else if (flag == "--broken-cloth") o.broken_cloth = true;
    else if (!(v = value())) return std::nullopt;
    else if (flag == "--server") o.server = *v;
    else if (flag == "--data") o.data = *v;
    else if (flag == "--email") o.email = *v;
    else if (flag == "--password") o.password = *v;
    else if (flag == "--room") o.room = *v;
    else if (flag == "--impersonate") o.impersonate = *v;
    else if (flag == "--seconds") o.seconds = std::atof(v->c_str());
    else if (flag == "--resend-flood") o.resend_flood = std::atoi(v->c_str());
    else return std::nullopt;
  }
  if (o.server.empty() || o.data.empty() || !(o.seconds > 0 && o.seconds <= 300) || o.resend_flood < 0 ||
      o.resend_flood > 100000 || o.email.empty() != o.password.empty())
    return std::nullopt;
  return o;
}

std::string Describe(const net::RpcArg& arg) {
  std::ostringstream out;
  std::visit(
      [&out](const auto& v) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(v)>, net::wire::NoValue>) out << ' ' << v;
      },
      arg);
  return out.str();
}

// The player: its own data folder's, or the one of --email, signed in now.
std::optional<std::string> SignIn(cloud::AuthService& auth, const Orders& o) {
  if (o.email.empty()) {
    if (auto user = auth.CurrentUser()) return user->uid;
    std::cerr << "error: no signed-in player in " << o.data << " and no --email\n";
    return std::nullopt;
  }
  auto user = o.signup ? auth.CreateUser(o.email, o.password) : auth.SignIn(o.email, o.password);
  if (!user.Wait(std::chrono::seconds(20)) || !user.IsCompletedSuccessfully()) {
    std::cerr << "error: sign-in failed: " << (user.IsCompleted() ? user.Error() : "timed out") << "\n";
    return std::nullopt;
  }
  return user.Result().uid;
}

class HostilePeer : public net::MultiplayerListener {
 public:
  HostilePeer(net::RelayMultiplayer& client, Orders orders, std::string uid)
      : client_(client), orders_(std::move(orders)), uid_(std::move(uid)) {}

  void OnConnectedToMaster() override {
    if (client_.InRoom()) return;
    if (orders_.room.empty())
      client_.JoinRandomRoom();
    else
      client_.JoinOrCreateRoom(orders_.room, {2, true, false, true});
  }
  void OnJoinRandomFailed(int, const std::string&) override { client_.CreateRoom("", {2, true, true, true}); }
  void OnJoinRoomFailed(int, const std::string& message) override { std::cerr << "error: " << message << "\n"; }
  void OnCreateRoomFailed(int, const std::string& message) override { std::cerr << "error: " << message << "\n"; }
  void OnJoinedRoom() override {
    joined_ = true;
    own_ = client_.Instantiate("Character", {0.4f, 0.15f, 0}, {});
    std::cout << "hostile: joined actor=" << client_.LocalActor() << " uid=" << uid_ << std::endl;
  }
  void OnRemoteObjectCreated(engine::Obj opponent) override {
    if (opponent_) return;
    opponent_ = opponent;
    opponent_since_ = Clock::now();
    SendAtOnce();
  }
  void OnDisconnected(const std::string& reason) override {
    std::cout << "hostile: disconnected " << reason << std::endl;
  }

  // Once a frame: the orders that wait for their time.
  void Tick() {
    if (!opponent_ || !own_) return;
    if (orders_.win_claim && !claimed_ && Clock::now() - opponent_since_ >= std::chrono::seconds(2)) {
      claimed_ = true;
      Send("SetAnemyRichTheEndline", {});
      Send("Harp", {std::int32_t{3}});
      Send("AnemyWin", {});
    }
    auto copy = opponent_.GetComponent<net::NetworkIdentity>();
    for (int i = 0; i < 20 && resends_ < orders_.resend_flood && copy; ++i, ++resends_) {
      client_.Rpc(*copy, "resend", net::RpcTarget::kOthers, {});
      ++sent_;
      if (resends_ + 1 == orders_.resend_flood) std::cout << "sent: resend x" << orders_.resend_flood << std::endl;
    }
  }

  bool Joined() const { return joined_; }
  int Sent() const { return sent_; }

 private:
  void SendAtOnce() {
    if (!own_) return;
    if (orders_.bad_mode) Send("Harp", {std::int32_t{9}});
    if (orders_.far_z) Send("SetZpos", {1e9f});
    if (orders_.broken_cloth)
      Send("DubegTest", {std::string(R"({"Id":")" + uid_ + R"(","Name":"hostile","ClothX":"[[[{not a list")")});
    if (!orders_.impersonate.empty()) {
      Send("DubegTest", {std::string(R"({"Id":")" + orders_.impersonate + R"(","Name":"impostor","ClothX":"[]"})")});
      Send("SetAnemyInfo", {orders_.impersonate});
    }
  }

  void Send(const std::string& method, std::vector<net::RpcArg> args) {
    std::string shown = method;
    for (const auto& a : args) shown += Describe(a);
    client_.Rpc(own_.Require<net::NetworkIdentity>(), method, net::RpcTarget::kOthers, std::move(args));
    ++sent_;
    std::cout << "sent: " << shown << std::endl;
  }

  net::RelayMultiplayer& client_;
  Orders orders_;
  std::string uid_;
  engine::Obj own_, opponent_;
  Clock::time_point opponent_since_;
  bool joined_ = false, claimed_ = false;
  int resends_ = 0, sent_ = 0;
};

// The networked racer: an identity that takes nothing (the peer only talks).
engine::Template Character() {
  return {"Character", [](engine::World& w) {
            auto o = w.CreateObject("Character");
            o.AddComponent<net::NetworkIdentity>();
            return o;
          }};
}

}  // namespace

int main(int argc, char** argv) {
  auto orders = ParseOrders(argc, argv);
  if (!orders) return Usage();
  cloud::CloudClientOptions options;
  options.base_url = orders->server;
  options.data_folder = orders->data;
  cloud::CloudClients clients(options);
  auto uid = SignIn(*clients.Auth(), *orders);
  if (!uid) return 1;

  engine::World world;
  auto settings = net::SettingsFromServer(orders->server, clients.Http(), clients.Auth());
  net::RelayMultiplayer client(world, std::make_unique<net::EnetTransport>(std::move(settings)));
  client.SetGameVersion("1.0");
  client.RegisterTemplate(Character());
  HostilePeer peer(client, *orders, *uid);
  auto listening = client.AddListener(&peer);
  client.ConnectUsingSettings();

  auto start = Clock::now(), last = start;
  auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(orders->seconds));
  while (Clock::now() < end) {
    auto now = Clock::now();
    world.Step(std::chrono::duration<double>(now - last).count());
    last = now;
    peer.Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  client.Disconnect();
  for (int i = 0; i < 300 && client.IsConnected(); ++i) {
    world.Step(0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!peer.Joined()) {
    std::cerr << "error: never got into a room\n";
    return 1;
  }
  std::cout << "hostile: done sent=" << peer.Sent() << std::endl;
  return 0;
}
