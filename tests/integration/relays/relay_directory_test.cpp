// Three relays and two servers around one Redis (on a Unix socket in a
// temporary folder): every server sends a named room to the same relay, a
// relay killed with kill -9 leaves the directory within its key's TTL, and
// with Redis stopped GET /relay fails with a clear message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include "server/relay/relay_registry.h"
#include "tests/integration/support/http_client.h"
#include "tests/integration/support/server_process.h"
#include "tests/server/relay/child_process.h"

namespace integration_test {
namespace {

using vorkan::relay_test::AppPath;
using vorkan::relay_test::ChildProcess;

constexpr const char* kRedisServer = "/usr/bin/redis-server";

// A Redis of the test's own: no TCP port, no persistence.
class RedisServer {
 public:
  RedisServer() {
    if (::access(kRedisServer, X_OK) != 0) return;
    process_ = std::make_unique<ChildProcess>(
        kRedisServer, std::vector<std::string>{"--port", "0", "--unixsocket", Socket(), "--save", "", "--appendonly",
                                               "no", "--dir", folder_.path().string()});
    // Ready once the socket answers.
    for (int i = 0; i < 200 && !std::filesystem::exists(Socket()); ++i) ::usleep(25000);
  }
  bool Running() const { return process_ && std::filesystem::exists(Socket()); }
  std::string Socket() const { return (folder_.path() / "redis.sock").string(); }
  std::string Address() const { return "unix:" + Socket(); }
  void KillNow() { process_.reset(); }

 private:
  TempFolder folder_{"vorkan-redis"};
  std::unique_ptr<ChildProcess> process_;
};

class RelayDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kRedisServer, X_OK) != 0)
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

TEST_F(RelayDirectoryTest, WithRedisStoppedNewMatchesFailWithAClearMessage) {
  ServerProcess a({.data = dir.path() / "a", .flags = {"--redis", redis.Address()}});
  ASSERT_EQ(Ask(a, "").status, 200);
  redis.KillNow();
  const HttpReply reply = Ask(a, "room-1");
  EXPECT_EQ(reply.status, 503);
  EXPECT_EQ(reply.error_message(), "The relay directory cannot be reached. Try again later.");
  // The server itself and its other services go on.
  HttpClient http(a.BaseUrl());
  EXPECT_EQ(http.get("/healthz").status, 200);
}

}  // namespace
}  // namespace integration_test
