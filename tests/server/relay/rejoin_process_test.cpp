// vorkan-server runs the relay and GET /relay announces the tests' UDP proxy
// in front of it: alice's game finds the relay as games do and reaches it
// through the proxy, bob's goes to the relay directly. Alice's link is then
// cut, for less than the rejoin window and for more.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "platform/net/server_settings.h"
#include "tests/integration/support/http_client.h"
#include "tests/integration/support/players.h"
#include "tests/integration/support/server_process.h"
#include "tests/integration/support/udp_proxy.h"
#include "tests/server/relay/child_process.h"
#include "tests/server/relay/game_device.h"
#include "tests/server/relay/relay_fixture.h"

namespace vorkan::relay_test {
namespace {

using Clock = std::chrono::steady_clock;

net::RelayAddress AddressOf(const std::string& text) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos) return {};
  return {text.substr(0, colon), static_cast<std::uint16_t>(std::stoi(text.substr(colon + 1)))};
}

// Compares whole event texts and removes nothing, so an event heard earlier in the test still
// counts.
bool Heard(const GameDevice& device, const std::string& event) {
  return std::find(device.events.begin(), device.events.end(), event) != device.events.end();
}

class RejoinThroughProxyTest : public ::testing::Test {
 protected:
  // The order matters: the server needs the proxy's port for its announce flag, while the relay's
  // own port is known only once the server has started. The proxy is therefore made first without
  // a target and pointed at the relay afterwards.
  void SetUp() override {
    proxy_ = std::make_unique<integration_test::UdpProxy>(0, integration_test::Faults{0, 0, 0, 0, 1});
    const std::string proxy = "127.0.0.1:" + std::to_string(proxy_->Port());
    server_ = std::make_unique<integration_test::ServerProcess>(
        integration_test::ServerOptions{.flags = {"--relay", "127.0.0.1:0", "--relay-announce", proxy}});
    ASSERT_FALSE(server_->BaseUrl().empty()) << server_->Problem();
    // The relay was given port 0, which lets the system pick a free one, so the real port has to
    // be read from the server's start line.
    auto relay = AddressOf(server_->StartLine("relay on "));
    ASSERT_NE(relay.port, 0) << "no 'relay on HOST:PORT' line";
    proxy_->SetTarget(relay.port);

    integration_test::HttpClient http(server_->BaseUrl());
    auto announced = net::ParseRelayAddress(http.get("/relay").body);
    ASSERT_TRUE(announced);
    // If the relay's own port were announced, alice would go round the proxy and cutting it would
    // not touch her link.
    EXPECT_EQ(announced->port, proxy_->Port()) << "GET /relay names the relay, not the announced address";
    auto alice = integration_test::sign_up(http, "alice");
    auto bob = integration_test::sign_up(http, "bob");
    alice_uid_ = alice.uid;
    bob_uid_ = bob.uid;
    // The callback holds its own copies of the URL and the token, as the locals end with SetUp.
    // Each call asks GET /relay again, and having no address is reported through problem and an
    // empty result.
    alice_ = std::make_unique<GameDevice>([url = server_->BaseUrl(), token = alice.id_token](
                                              const std::string&, std::string& problem) -> std::optional<net::ConnectSettings> {
      auto address = net::ParseRelayAddress(integration_test::HttpClient(url).get("/relay").body);
      if (!address) {
        problem = "the server runs no relay";
        return std::nullopt;
      }
      return net::ConnectSettings{*address, token, "vorkan"};
    });
    bob_ = std::make_unique<GameDevice>(relay, bob.id_token);

    // Either game may reach the relay first and create the room, so the tests never assume who has
    // which actor number.
    alice_->client->JoinOrCreateRoom("river", {2, true, false, true});
    bob_->client->JoinOrCreateRoom("river", {2, true, false, true});
    ASSERT_TRUE(Step([&] { return alice_->joined && bob_->joined; }, 20s));
    alice_racer_ = alice_->client->Instantiate("Character", {0.4f, 0.15f, 0}, {});
    bob_racer_ = bob_->client->Instantiate("Character", {-0.4f, 0.15f, 0}, {});
    ASSERT_TRUE(alice_racer_ && bob_racer_);
    // Each side counts one creation: the copy of the other player's racer. The tests start from
    // this count, and a rejoin must not raise it.
    ASSERT_TRUE(Step([&] { return alice_->created == 1 && bob_->created == 1; }, 20s));
  }

  // Both games are stepped in each wait, so neither stands still while the test waits for the
  // other.
  bool Step(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return StepUntil({alice_.get(), bob_.get()}, done, limit);
  }
  // The extra second lets the clock check end the wait before the limit does. A negative duration
  // is already over at the first check, which the tests rely on when their earlier waits took
  // longer than planned.
  void StepFor(std::chrono::milliseconds duration) {
    auto until = Clock::now() + duration;
    Step([&] { return Clock::now() >= until; }, duration + 1s);
  }

  // Cuts alice's link and steps until bob has heard her suspended.
  void CutAlice() {
    proxy_->Cut();
    ASSERT_TRUE(Step([&] { return Heard(*bob_, "suspended " + std::to_string(alice_->client->LocalActor())); }, 20s))
        << "bob never heard that alice's link was lost";
  }

  // Members are destroyed in reverse order: the racers' handles first, then the games, then the
  // server and last the proxy that alice's traffic runs through.
  std::unique_ptr<integration_test::UdpProxy> proxy_;
  std::unique_ptr<integration_test::ServerProcess> server_;
  std::unique_ptr<GameDevice> alice_, bob_;
  std::string alice_uid_, bob_uid_;
  engine::Obj alice_racer_, bob_racer_;
};

TEST_F(RejoinThroughProxyTest, AFourSecondCutKeepsTheRaceAndTheSameObjectsOnBothSides) {
  auto alice_actor = std::to_string(alice_->client->LocalActor());
  // Taken before the cut, so the time bob and alice need to notice it counts towards the four
  // seconds.
  auto cut_at = Clock::now();
  CutAlice();
  ASSERT_TRUE(Step([&] { return Heard(*alice_, "reconnecting"); }, 20s));
  // Waits only for what is left: if noticing took 2.5 s, another 1.5 s. The whole cut has to stay
  // below the 10 s window or there is no seat to return to.
  StepFor(std::chrono::duration_cast<std::chrono::milliseconds>(cut_at + 4s - Clock::now()));
  proxy_->Restore();
  ASSERT_TRUE(Step([&] { return Heard(*alice_, "reconnected") && Heard(*bob_, "resumed " + alice_actor); }, 20s))
      << "alice did not get her seat back";

  // The full lists are compared, so a second suspension or a repeated reconnect fails the test
  // too.
  EXPECT_EQ(alice_->events, (std::vector<std::string>{"reconnecting", "reconnected"}));
  EXPECT_EQ(bob_->events, (std::vector<std::string>{"suspended " + alice_actor, "resumed " + alice_actor}));
  EXPECT_FALSE(alice_->left || bob_->left);
  EXPECT_TRUE(alice_->disconnected.empty()) << alice_->disconnected;
  EXPECT_EQ(bob_->destroyed + alice_->destroyed, 0) << "a copy went with the cut";
  EXPECT_EQ(alice_->created, 1) << "bob's copy was spawned again";
  // The handles stored when the copies were first created must still be alive, which a destroyed
  // and respawned copy would not satisfy.
  EXPECT_TRUE(alice_->copies.at(0) && bob_->copies.at(0));

  // RPCs flow again, both ways, on the same objects.
  alice_->client->Rpc(alice_racer_.Require<net::NetworkIdentity>(), "Harp", net::RpcTarget::kOthers, {std::int32_t{3}});
  bob_->client->Rpc(bob_racer_.Require<net::NetworkIdentity>(), "Harp", net::RpcTarget::kOthers, {std::int32_t{1}});
  ASSERT_TRUE(Step([&] { return !alice_->harps.empty() && !bob_->harps.empty(); }, 10s));
  // A harp is noted as sender uid and argument, so alice's 3 reaches bob as her uid followed by
  // ":3". This shows that the returned link still speaks for her account.
  EXPECT_EQ(bob_->harps, std::vector<std::string>{alice_uid_ + ":3"});
  EXPECT_EQ(alice_->harps, std::vector<std::string>{bob_uid_ + ":1"});
}

TEST_F(RejoinThroughProxyTest, AFifteenSecondCutEndsTheSeatAfterTheWindow) {
  auto cut_at = Clock::now();
  CutAlice();
  auto suspended_at = Clock::now();
  // Only bob can report the end of the seat at this point, because alice's link stays cut until
  // the end of the test.
  ASSERT_TRUE(Step([&] { return bob_->destroyed == 1; }, 30s)) << "alice's copy outlived the window";
  // Seen from here a little after the relay suspended the seat: a margin for a busy machine.
  EXPECT_GE(Clock::now() - suspended_at, 8s) << "the seat went before the 10 s window";
  EXPECT_FALSE(bob_->copies.at(0)) << "the copy is still in bob's world";
  // The proxy is still cut, so no message from the relay can reach alice: her own client has to
  // give up and name the rejoin window as the reason.
  ASSERT_TRUE(Step([&] { return alice_->left && !alice_->disconnected.empty(); }, 30s))
      << "alice never gave the race up";
  EXPECT_NE(alice_->disconnected.find("rejoin window"), std::string::npos) << alice_->disconnected;
  // No "reconnected" may follow, since the link comes back only after the seat has ended.
  EXPECT_EQ(alice_->events, std::vector<std::string>{"reconnecting"});
  EXPECT_FALSE(alice_->client->InRoom());
  StepFor(std::chrono::duration_cast<std::chrono::milliseconds>(cut_at + 15s - Clock::now()));
  proxy_->Restore();
  EXPECT_TRUE(bob_->client->InRoom()) << "bob keeps his room";
}

// The relay runs inside the test and the proxy as a child process, so the proxy can be driven only
// by signals and watched only through the lines it prints.
TEST(UdpProxyProcessTest, TheProxyProcessForwardsAndCutsOnSignals) {
  // sodium_init() returns 0 the first time and 1 when the library is already set up, so only a
  // negative result is a failure.
  ASSERT_GE(sodium_init(), 0);
  server::IdTokenSigner signer;
  // The verifier gets this signer's public key, so the tokens signed below are the ones it can
  // accept.
  relay::TokenVerifier verifier(relay::TokenVerifier::decode_public_key(signer.public_key_base64url()), "vorkan",
                                {"vorkan"});
  relay::Relay relay({}, std::move(verifier));
  relay.bind();
  relay.start();
  // No loss here: this is about forwarding and the signals (loss is the lossy race's and the rejoin's).
  ChildProcess proxy(UDP_PROXY, {"--target", std::to_string(relay.port()), "--loss", "0", "--delay-ms", "0-20",
                                 "--seed", "3", "--seconds", "60"});
  auto address = AddressOf(proxy.LineAfter("listening on "));
  ASSERT_NE(address.port, 0);
  auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  auto hello = [&](const std::string& uid) {
    // Tokens run for 60 s from a time taken once above, so every hello has to be sent within that
    // minute.
    return wire::Hello{signer.sign({uid, uid + "@example.com", "Vorkan", now, now + 60}), "vorkan", "1.0"};
  };
  PeerGroup group(address);
  auto& alice = group.Add();
  ASSERT_TRUE(alice.Connect(hello("alice")));
  EXPECT_TRUE(alice.Await<wire::Welcome>(5s)) << "nothing came through the proxy";

  proxy.Signal(SIGUSR1);
  // Waiting for the printed line makes sure the signal has been handled; otherwise bob could
  // connect before the cut took effect. The empty rest means the line holds nothing else.
  ASSERT_EQ(proxy.LineAfter("cut"), "");
  auto& bob = group.Add();
  EXPECT_FALSE(bob.Connect(hello("bob"))) << "a connection went through the cut link";
  proxy.Signal(SIGUSR2);
  ASSERT_EQ(proxy.LineAfter("restored"), "");
  // A new peer is used after the restore, so its connection owes nothing to bob's failed attempt.
  auto& carol = group.Add();
  ASSERT_TRUE(carol.Connect(hello("carol")));
  EXPECT_TRUE(carol.Await<wire::Welcome>(5s));
}

}  // namespace
}  // namespace vorkan::relay_test
