// Three relays and two servers around one Redis (on a Unix socket in a
// temporary folder): every server sends a named room to the same relay, a
// relay killed with kill -9 leaves the directory within its key's TTL, and
// with Redis stopped GET /relay fails with a clear message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "server/relay/relay_registry.h"
#include "server/tokens/id_token.h"
#include "tests/integration/relays/redis_server.h"
#include "tests/integration/support/http_client.h"
#include "tests/integration/support/process.h"
#include "tests/integration/support/server_process.h"
#include "tests/server/relay/child_process.h"
#include "tests/server/relay/relay_peer.h"

namespace integration_test {
namespace {

using vorkan::relay_test::AppPath;
using vorkan::relay_test::ChildProcess;
using vorkan::relay_test::PeerGroup;
using vorkan::relay_test::RelayPeer;
namespace wire = ::net::wire;

class RelayDirectoryTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (!RedisServer::Installed())
      GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it): the relay directory is not tested";
    ASSERT_TRUE(redis.Running());
    for (int i = 0; i < 3; ++i) {
      relays.push_back(std::make_unique<ChildProcess>(
          AppPath("vorkan-relay"), std::vector<std::string>{"--listen", "127.0.0.1:0", "--id-token-public-key",
                                                            (dir.path() / "keys" / "id-token-public.key").string(),
                                                            "--redis", redis.Address()}));
      addresses.push_back(relays.back()->LineAfter("listening on "));
      ASSERT_FALSE(addresses.back().empty());
    }
  }

  // The relay a server names for a room ("" for any), or the error.
  static HttpReply Ask(ServerProcess& server, const std::string& room) {
    HttpClient http(server.BaseUrl());
    return http.get(room.empty() ? "/relay" : "/relay?room=" + room);
  }
  static std::string AddressOfRoom(ServerProcess& server, const std::string& room) {
    return AddressOf(Ask(server, room));
  }
  static std::string AddressOf(const HttpReply& reply) {
    const auto json = reply.json();
    if (reply.status != 200 || !json.is_object()) return "";
    return json["host"].get<std::string>() + ":" + std::to_string(json["port"].get<int>());
  }

  RedisServer redis;
  TempFolder dir;
  // A server's data folder whose public key the relays check tokens with.
  ServerProcess keys{{.data = dir.path() / "keys"}};
  std::vector<std::unique_ptr<ChildProcess>> relays;
  std::vector<std::string> addresses;
};

TEST_F(RelayDirectoryTest, NamedRoomsMeetOnOneRelayAndADeadRelayLeavesWithinItsTtl) {
  ServerProcess a({.data = dir.path() / "a", .flags = {"--redis", redis.Address()}});
  ServerProcess b({.data = dir.path() / "b", .flags = {"--redis", redis.Address()}});
  std::map<std::string, std::string> placed;
  std::set<std::string> used;
  for (int r = 0; r < 40; ++r) {
    const std::string room = "invite-" + std::to_string(r);
    const std::string on_a = AddressOf(Ask(a, room));
    ASSERT_FALSE(on_a.empty());
    EXPECT_EQ(AddressOf(Ask(b, room)), on_a) << room;
    placed[room] = on_a;
    used.insert(on_a);
  }
  EXPECT_EQ(used.size(), 3u) << "40 rooms over three relays";
  EXPECT_NE(std::find(addresses.begin(), addresses.end(), AddressOf(Ask(a, ""))), addresses.end());

  // kill -9 of one relay: its rooms move within the TTL, the others' stay.
  const std::string dead = addresses[0];
  relays[0]->KillNow();
  const auto deadline = std::chrono::steady_clock::now() + vorkan::relay::kRelayKeyTtl + std::chrono::seconds(10);
  bool gone = false;
  while (!gone && std::chrono::steady_clock::now() < deadline) {
    gone = true;
    for (const auto& [room, relay] : placed)
      if (relay == dead && AddressOf(Ask(a, room)) == dead) gone = false;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(gone) << "the killed relay is still in the directory";
  for (const auto& [room, relay] : placed) {
    const std::string now = AddressOf(Ask(b, room));
    EXPECT_NE(now, dead) << room;
    if (relay != dead) {
      EXPECT_EQ(now, relay) << room;
    }
  }
}

// How long one step of a meeting may take on a loaded machine.
constexpr auto kStep = std::chrono::seconds(15);

// A peer of `group` that said `hello` and was welcomed; null when three
// tries failed. A connect waits a few seconds at most, and on a loopback
// crowded by other tests' UDP a handshake's datagram can be lost and its
// retry come later than that: a fresh peer tries again.
RelayPeer* Welcomed(PeerGroup& group, const wire::Hello& hello) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    RelayPeer& peer = group.Add();
    if (peer.Connect(hello) && peer.Await<wire::Welcome>(kStep)) return &peer;
  }
  return nullptr;
}

// Two players meet in `room` on the relay at HOST:PORT `relay`: true when
// both got in.
bool MeetOn(const vorkan::server::IdTokenSigner& signer, const std::string& relay, const std::string& room) {
  const auto colon = relay.rfind(':');
  if (colon == std::string::npos) return false;
  PeerGroup group({relay.substr(0, colon), static_cast<std::uint16_t>(std::stoi(relay.substr(colon + 1)))});
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  auto hello = [&](const std::string& uid) {
    return wire::Hello{signer.sign({uid, uid + "@example.com", "Vorkan", now, now + 600}), "vorkan", "1.0"};
  };
  RelayPeer* inviter = Welcomed(group, hello(room + "-a"));
  if (!inviter) return false;
  inviter->Send(wire::JoinOrCreate{room, {2, true, false, true}});
  if (!inviter->Await<wire::Joined>(kStep)) return false;
  RelayPeer* invitee = Welcomed(group, hello(room + "-b"));
  if (!invitee) return false;
  invitee->Send(wire::JoinRoom{room});
  const auto joined = invitee->Await<wire::Joined>(kStep);
  return joined && joined->players.size() == 2;
}

// An invitation: the inviter and the invitee each ask their own server for
// the room's relay and meet in the room there; the relay's address, or "".
std::string Meet(const vorkan::server::IdTokenSigner& signer, ServerProcess& inviter_server,
                 ServerProcess& invitee_server, const std::string& room) {
  const HttpReply asked = RelayDirectoryTest::Ask(inviter_server, room);
  const std::string relay = RelayDirectoryTest::AddressOf(asked);
  EXPECT_FALSE(relay.empty()) << room << ": " << asked.status << " " << asked.body;
  EXPECT_EQ(RelayDirectoryTest::AddressOfRoom(invitee_server, room), relay) << room;
  return MeetOn(signer, relay, room) ? relay : "";
}

TEST_F(RelayDirectoryTest, AHundredInvitationPairsMeetAndThoseOfAKilledRelayMeetAgainElsewhere) {
  const auto signer = vorkan::server::IdTokenSigner::load((dir.path() / "keys" / "id-token-signing.key").string());
  ServerProcess a({.data = dir.path() / "a", .flags = {"--redis", redis.Address()}});
  ServerProcess b({.data = dir.path() / "b", .flags = {"--redis", redis.Address()}});
  const auto started = std::chrono::steady_clock::now();
  std::map<std::string, std::string> met;
  for (int pair = 0; pair < 100; ++pair) {
    const std::string room = "invite-" + std::to_string(pair);
    met[room] = Meet(signer, a, b, room);
    EXPECT_FALSE(met[room].empty()) << room << " did not meet";
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(300));
  std::set<std::string> used;
  for (const auto& [room, relay] : met) used.insert(relay);
  EXPECT_EQ(used.size(), 3u);

  relays[1]->KillNow();
  const std::string dead = addresses[1];
  const auto deadline = std::chrono::steady_clock::now() + vorkan::relay::kRelayKeyTtl + std::chrono::seconds(10);
  for (const auto& [room, relay] : met) {
    if (relay != dead) continue;
    while (AddressOfRoom(a, room) == dead && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string again = Meet(signer, a, b, room);
    EXPECT_FALSE(again.empty()) << room << " did not meet again";
    EXPECT_NE(again, dead) << room;
  }
}

TEST_F(RelayDirectoryTest, ARandomMatchGoesToTheRelayWhereARoomOfItsVersionWaits) {
  const auto signer = vorkan::server::IdTokenSigner::load((dir.path() / "keys" / "id-token-signing.key").string());
  ServerProcess a({.data = dir.path() / "a", .flags = {"--redis", redis.Address()}});
  // A player waits in an open room on the third relay, which is not the
  // least loaded: it holds that player.
  const std::string relay = addresses[2];
  const auto colon = relay.rfind(':');
  PeerGroup group({relay.substr(0, colon), static_cast<std::uint16_t>(std::stoi(relay.substr(colon + 1)))});
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  RelayPeer* waiting =
      Welcomed(group, wire::Hello{signer.sign({"waiting", "w@example.com", "Vorkan", now, now + 600}), "vorkan", "2.0"});
  ASSERT_NE(waiting, nullptr);
  waiting->Send(wire::CreateRoom{"", {2, true, true, true}});
  ASSERT_TRUE(waiting->Await<wire::Joined>(kStep));
  // Within a heartbeat the directory tells of the waiting room and the peer
  // (and lists the room, for the operator console).
  vorkan::relay::RedisConnection directory(redis.Address());
  const std::pair<std::string, std::string> version_2{"vorkan", "2.0"};
  bool told = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!told && std::chrono::steady_clock::now() < deadline) {
    group.PumpAll(50);
    for (const auto& entry : vorkan::relay::live_relays(directory).value_or(std::vector<vorkan::relay::RelayEntry>{}))
      told = told || (entry.address() == relay && entry.peers == 1 &&
                      std::find(entry.waiting.begin(), entry.waiting.end(), version_2) != entry.waiting.end() &&
                      entry.room_list.size() == 1 && entry.room_list[0].players == 1);
  }
  ASSERT_TRUE(told);
  // Once the server has read that (it reads at most every 250 ms), a random
  // match of that version goes there, another version to a less loaded relay.
  group.Settle(std::chrono::milliseconds(400));
  HttpClient http(a.BaseUrl());
  EXPECT_EQ(AddressOf(http.get("/relay?app=vorkan&version=2.0")), relay);
  EXPECT_NE(AddressOf(http.get("/relay?app=vorkan&version=1.0")), relay);
}

TEST_F(RelayDirectoryTest, WithRedisStoppedNewMatchesFailWithAClearMessage) {
  ServerProcess a({.data = dir.path() / "a", .flags = {"--redis", redis.Address()}});
  ASSERT_EQ(Ask(a, "").status, 200);
  redis.KillNow();
  // A read of the directory from just before may still answer for a moment.
  HttpReply reply = Ask(a, "room-1");
  for (int i = 0; i < 50 && reply.status == 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reply = Ask(a, "room-1");
  }
  EXPECT_EQ(reply.status, 503);
  EXPECT_EQ(reply.error_message(), "The relay directory cannot be reached. Try again later.");
  // The server itself and its other services go on, and so do the relays,
  // whose heartbeats now fail.
  HttpClient http(a.BaseUrl());
  EXPECT_EQ(http.get("/healthz").status, 200);
  std::this_thread::sleep_for(2 * vorkan::relay::kHeartbeatInterval);
  const auto signer = vorkan::server::IdTokenSigner::load((dir.path() / "keys" / "id-token-signing.key").string());
  for (const std::string& relay : addresses) EXPECT_TRUE(MeetOn(signer, relay, "after-redis")) << relay;
}

TEST_F(RelayDirectoryTest, ARelayOnAWildcardAddressRegistersItsAnnouncedAddressOrRefusesToStart) {
  const std::string key = (dir.path() / "keys" / "id-token-public.key").string();
  const ProcessResult refused =
      RunProcess(AppPath("vorkan-relay"),
                 {"--listen", "0.0.0.0:0", "--id-token-public-key", key, "--redis", redis.Address()}, {},
                 std::chrono::seconds(30));
  EXPECT_NE(refused.exit_code, 0);
  EXPECT_NE((refused.out + refused.err).find("--announce"), std::string::npos) << refused.err;

  ChildProcess announced(AppPath("vorkan-relay"),
                         {"--listen", "0.0.0.0:0", "--id-token-public-key", key, "--redis", redis.Address(),
                          "--announce", "127.0.0.1:47999"});
  ASSERT_FALSE(announced.LineAfter("listening on ").empty());
  vorkan::relay::RedisConnection directory(redis.Address());
  const auto live = vorkan::relay::live_relays(directory);
  ASSERT_TRUE(live) << directory.problem();
  std::set<std::string> registered;
  for (const auto& relay : *live) registered.insert(relay.address());
  EXPECT_EQ(registered.count("127.0.0.1:47999"), 1u);
  EXPECT_EQ(registered.count("0.0.0.0:0"), 0u);
  EXPECT_EQ(registered.size(), 4u);
}

}  // namespace
}  // namespace integration_test
