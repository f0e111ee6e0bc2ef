// Two game clients (RelayMultiplayer over the ENet transport) on the real
// relay over loopback.
#include <gtest/gtest.h>

#include <thread>

#include "tests/server/relay/game_device.h"
#include "tests/server/relay/relay_fixture.h"

namespace vorkan::relay_test {
namespace {

class GameClientTest : public RelayFixture {
 protected:
  void SetUp() override {
    RelayFixture::SetUp();
    // The port is known only once the fixture has started the relay.
    net::RelayAddress address{"127.0.0.1", relay_->port()};
    a_ = std::make_unique<GameDevice>(address, Token("alice"));
    b_ = std::make_unique<GameDevice>(address, Token("bob"));
  }

  // Steps both worlds (and lets the network threads work) until `done`, at most 5 s.
  bool Until(const std::function<bool()>& done) { return StepUntil({a_.get(), b_.get()}, done, 5s); }
  std::unique_ptr<GameDevice> a_, b_;
};

TEST_F(GameClientTest, TwoDevicesPairAtRandomSeeEachOthersRacerAndItsRpcs) {
  auto& a = *a_;
  auto& b = *b_;
  a.client->JoinRandomRoom();  // fails, then creates a visible room
  // Without this wait both devices could find no room and create one each, and they would never
  // meet.
  ASSERT_TRUE(Until([&] { return a.joined; }));
  b.client->JoinRandomRoom();
  ASSERT_TRUE(Until([&] { return b.joined; }));

  auto mine = a.client->Instantiate("Character", {0.4f, 0.15f, 0}, {});
  ASSERT_TRUE(mine);
  ASSERT_TRUE(b.client->Instantiate("Character", {-0.4f, 0.15f, 0}, {}));
  // Only copies of the other side's racer are counted, so 1 and 1 means each device sees the
  // other's.
  ASSERT_TRUE(Until([&] { return a.created == 1 && b.created == 1; }));

  a.client->Rpc(mine.Require<net::NetworkIdentity>(), "Harp", net::RpcTarget::kOthers, {std::int32_t{2}});
  ASSERT_TRUE(Until([&] { return !b.harps.empty(); }));
  // The handler in GameDevice writes the sender's uid, a colon and the mode.
  EXPECT_EQ(b.harps, std::vector<std::string>{"alice:2"});

  a.client->LeaveRoom();
  ASSERT_TRUE(Until([&] { return a.left && b.destroyed == 1; }));
  a.client->Disconnect();
  EXPECT_TRUE(Until([&] { return !a.client->IsConnected(); }));
}

TEST_F(GameClientTest, ADisconnectRightAfterAnRpcStillDeliversIt) {
  auto& a = *a_;
  auto& b = *b_;
  a.client->JoinOrCreateRoom("flush", {2, true, false, true});
  b.client->JoinOrCreateRoom("flush", {2, true, false, true});
  ASSERT_TRUE(Until([&] { return a.joined && b.joined; }));
  auto mine = a.client->Instantiate("Character", {}, {});
  // The Harp handler sits on bob's copy of the racer, so the copy is awaited before the calls.
  ASSERT_TRUE(Until([&] { return b.created == 1; }));
  for (int mode = 0; mode < 4; ++mode)
    a.client->Rpc(mine.Require<net::NetworkIdentity>(), "Harp", net::RpcTarget::kOthers, {std::int32_t{mode}});
  a.client->Disconnect();  // in the same frame: the queued calls go out first
  // The destruction shows that alice's departure has reached bob. The whole list is then compared
  // in order, so a call that was lost, doubled or overtaken by another fails the test.
  ASSERT_TRUE(Until([&] { return b.destroyed == 1; }));
  EXPECT_EQ(b.harps, (std::vector<std::string>{"alice:0", "alice:1", "alice:2", "alice:3"}));
}

TEST_F(GameClientTest, ARoomRequestMadeWhileTheConnectionClosesIsCarriedOutOnANewOne) {
  auto& a = *a_;
  a.client->JoinOrCreateRoom("first", {2, true, false, true});
  ASSERT_TRUE(Until([&] { return a.joined; }));
  // Cleared so that only the second join can end the next wait.
  a.joined = false;
  a.client->Disconnect();
  a.client->JoinOrCreateRoom("second", {2, true, false, true});  // while the goodbye is under way
  ASSERT_TRUE(Until([&] { return a.joined; })) << "the request was dropped with the old connection";
  // The reason and the left flag belong to the first connection, which must have ended in full,
  // while IsConnected speaks for the one opened for "second".
  EXPECT_EQ(a.disconnected, "closed");
  EXPECT_TRUE(a.left);
  EXPECT_TRUE(a.client->IsConnected());
}

}  // namespace
}  // namespace vorkan::relay_test
