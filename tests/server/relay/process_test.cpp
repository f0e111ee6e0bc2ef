// The relay as its own process and inside vorkan-server, and a client
// process killed with SIGKILL.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/integration/support/server_process.h"
#include "tests/integration/support/http_client.h"
#include "tests/server/relay/child_process.h"
#include "tests/server/relay/relay_fixture.h"

namespace vorkan::relay_test {
namespace {

// "HOST:PORT" into a relay address.
net::RelayAddress AddressOf(const std::string& text) {
  // Splits at the last colon: "localhost:4000" gives host "localhost" and port 4000. Text without
  // a colon, such as the empty string LineAfter returns on a timeout, gives a default address
  // instead of making stoi throw.
  auto colon = text.rfind(':');
  if (colon == std::string::npos) return {};
  return {text.substr(0, colon), static_cast<std::uint16_t>(std::stoi(text.substr(colon + 1)))};
}

// Tokens carry wall-clock seconds since the epoch, so this reads system_clock, not steady_clock.
std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST(RelayProcessTest, TheRelayBinaryListensWelcomesAndShowsItsMetrics) {
  // sodium_init returns 1 when the library is already set up and -1 on failure, so 0 and 1 both
  // pass. It has to come before the signer makes its key.
  ASSERT_GE(sodium_init(), 0);
  integration_test::TempFolder dir;
  server::IdTokenSigner signer;
  auto key_file = dir.path() / "id-token-public.key";
  // The temporary stream closes at the end of this statement, so the key is on disk before the
  // relay starts.
  std::ofstream(key_file) << signer.public_key_base64url() << "\n";
  // Port 0 lets the system choose free ports, so the real ones are learned from the lines the
  // relay prints.
  ChildProcess relay(AppPath("vorkan-relay"), {"--listen", "127.0.0.1:0", "--id-token-public-key", key_file.string(),
                                              "--threads", "2", "--http", "127.0.0.1:0"});
  auto address = AddressOf(relay.LineAfter("listening on "));
  ASSERT_NE(address.port, 0) << "no 'listening on HOST:PORT' line";
  // This line has to be printed after the "listening on" line: LineAfter drops what it skips, so
  // an earlier one would be lost.
  auto http = relay.LineAfter("http on ");
  ASSERT_FALSE(http.empty());

  PeerGroup group(address);
  auto& peer = group.Add();
  ASSERT_TRUE(peer.Connect({signer.sign({"alice", "a@example.com", "Vorkan", Now(), Now() + 60}), "vorkan", "1.0"}));
  auto welcome = peer.Await<wire::Welcome>();
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->uid, "alice");

  integration_test::HttpClient client("http://" + http);
  EXPECT_EQ(client.get("/healthz").status, 200);
  auto metrics = client.get("/metrics");
  // The peer has been welcomed and its group is still alive, so it is the one counted.
  EXPECT_NE(metrics.body.find("vorkan_relay_peers 1"), std::string::npos) << metrics.body;
  // The counter must be listed with its reason even while it is zero.
  EXPECT_NE(metrics.body.find("vorkan_relay_drops_total{reason=\"rate_limited\"} 0"), std::string::npos);
}

TEST(RelayProcessTest, TheServerRunsTheRelayAndTellsTheGameWhereItIs) {
  integration_test::ServerProcess server({.flags = {"--relay", "127.0.0.1:0"}});
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  integration_test::HttpClient client(server.BaseUrl());
  auto reply = client.get("/relay");
  ASSERT_EQ(reply.status, 200);
  auto json = reply.json();
  // The defaults turn a missing field into a failed assertion below.
  net::RelayAddress address{json.value("host", ""), static_cast<std::uint16_t>(json.value("port", 0))};
  ASSERT_EQ(address.host, "127.0.0.1");
  ASSERT_NE(address.port, 0);

  // Tokens of the server's own key (its data folder) are welcome.
  auto signer = server::IdTokenSigner::load_or_create(server.DataFolder().string());
  // The peer goes straight to the address the server reported, which shows that a relay really
  // answers there.
  PeerGroup group(address);
  auto& peer = group.Add();
  ASSERT_TRUE(peer.Connect({signer.sign({"bob", "b@example.com", "Vorkan", Now(), Now() + 60}), "vorkan", "1.0"}));
  EXPECT_TRUE(peer.Await<wire::Welcome>());
  // The relay's counts are served on the operator's address, not to players.
  EXPECT_EQ(client.get("/relay/metrics").status, 404);
  integration_test::HttpClient operator_client(server.MetricsUrl());
  EXPECT_NE(operator_client.get("/relay/metrics").body.find("vorkan_relay_peers 1"), std::string::npos);
}

TEST(RelayProcessTest, AServerWithoutRelayHasNoRelayAddress) {
  integration_test::ServerProcess server;
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  EXPECT_EQ(integration_test::HttpClient(server.BaseUrl()).get("/relay").status, 404);
}

class KilledClientTest : public RelayFixture {
 protected:
  static constexpr unsigned kWindowMs = 2000;
  // Starts the relay itself instead of calling the fixture's SetUp, because the shorter rejoin
  // window has to be in the configuration at the start.
  void SetUp() override {
    relay::RelayConfig config;
    config.rejoin_window_ms = kWindowMs;
    Start(config);
  }
};

TEST_F(KilledClientTest, AKilledClientIsSuspendedWithinFiveSecondsAndItsObjectDestroyedAfterTheWindow) {
  // Alice enters first, which leaves actor number 2 for the client process.
  auto& a = PlayerInRoom("alice", "race");
  a.Send(wire::Instantiate{1001, "Character", {}, {}});
  // A separate process, so that SIGKILL can end it with no chance to say goodbye.
  ChildProcess other(RELAY_TEST_CLIENT, {"127.0.0.1", std::to_string(relay_->port()), Token("bob"), "race"});
  ASSERT_EQ(other.LineAfter("ready "), "2");
  auto created = a.Await<wire::Instantiated>();
  ASSERT_TRUE(created);
  // Makes sure the object is the other client's and not alice's own.
  EXPECT_EQ(created->owner, 2u);

  other.KillNow();
  auto suspended = a.Await<wire::PlayerSuspended>(std::chrono::milliseconds(5000));
  ASSERT_TRUE(suspended) << "the killed client was not noticed within 5 s";
  EXPECT_EQ(suspended->actor, 2u);
  // Allows the window of 2000 ms plus 5000 ms of slack, 7 s in all.
  auto destroyed = a.Await<wire::Destroyed>(std::chrono::milliseconds(kWindowMs + 5000));
  ASSERT_TRUE(destroyed) << "the killed client's object outlived the rejoin window";
  EXPECT_EQ(destroyed->object_id, created->object.object_id);
  // No further waiting: the departure must have arrived by the time the destruction was seen.
  EXPECT_TRUE(a.Await<wire::PlayerLeft>(0ms));
}

}  // namespace
}  // namespace vorkan::relay_test
