// A player whose link is lost keeps its seat and object for the rejoin
// window: the other player hears it suspended, then resumed or gone.
#include <gtest/gtest.h>

#include "tests/server/relay/relay_fixture.h"

namespace vorkan::relay_test {
namespace {

// Bob joins second and is actor 2. The id follows the pattern of alice's 1001: actor number times
// 1000, plus 1.
constexpr std::uint32_t kBobsRacer = 2001;

class RejoinTest : public RelayFixture {
 protected:
  // Ten seconds is longer than the tests wait between losing a link and rejoining, so the window
  // does not close under them.
  void SetUp() override { StartWithWindow(10000); }

  // Start replaces both the relay and the peer group, so a second call drops the ones SetUp made.
  // Call it before adding players, as references to earlier peers end with their group.
  void StartWithWindow(unsigned window_ms) {
    relay::RelayConfig config;
    config.rejoin_window_ms = window_ms;
    config.peer_timeout_ms = 1000;  // a lost link is noticed within about two seconds
    Start(config);
  }

  // alice's racer and bob's, each seen by the other; bob's link is then lost.
  struct Race {
    // Both peers belong to group_, which holds each through a unique_ptr, so these references stay
    // valid when further peers are added.
    RelayPeer& alice;
    RelayPeer& bob;
  };
  Race RaceThenLoseBob() {
    auto [alice, bob] = RacingPair("race");
    bob.Send(wire::Instantiate{kBobsRacer, "Character", {-0.4f, 0.15f, 0}, {0, 0, 0, 1}});
    // This also takes the message out of alice's queue, so a later wait for Instantiated cannot
    // find it again.
    EXPECT_TRUE(alice.Await<wire::Instantiated>()) << "alice did not see bob's racer";
    // Unlike the Disconnect() of the graceful test, this is no goodbye: the relay has to find out
    // through its peer timeout.
    bob.Link().Abandon();
    return {alice, bob};
  }

  // A new link of bob's that asks for its seat back.
  RelayPeer& RejoiningBob() {
    // This is a new connection under the same uid. Rejoin names only the room, so the uid is what
    // leads to the seat. The answer is left for the caller to await, as it may be Joined or
    // OperationFailed.
    auto& bob = Player("bob");
    bob.Send(wire::Rejoin{"race"});
    return bob;
  }
};

TEST_F(RejoinTest, ALostPlayerTakesItsSeatBackWithTheSameActorAndObjectsAndNobodyElseCanTakeIt) {
  auto [alice, old_bob] = RaceThenLoseBob();
  auto suspended = alice.Await<wire::PlayerSuspended>(8s);
  ASSERT_TRUE(suspended) << "alice never heard that bob's link was lost";
  EXPECT_EQ(suspended->actor, 2u);
  // A limit of 0 ms looks only at messages already received and pumps nothing, so it shows that no
  // such message came up to the suspension.
  EXPECT_FALSE(alice.Await<wire::Destroyed>(0ms)) << "bob's racer went with his link";
  EXPECT_FALSE(alice.Await<wire::PlayerLeft>(0ms));
  EXPECT_EQ(relay_->metrics().kept_seats(), 1);

  // The kept seat is nobody else's: not to join, not to rejoin with another uid.
  auto& carol = Player("carol");
  // The room takes two players, and alice and bob's kept seat still count as two, so carol is
  // refused.
  carol.Send(wire::JoinRoom{"race"});
  auto full = carol.Await<wire::OperationFailed>();
  ASSERT_TRUE(full);
  EXPECT_EQ(full->code, wire::RoomError::kRoomFull);
  carol.Send(wire::Rejoin{"race"});
  auto no_seat = carol.Await<wire::OperationFailed>();
  ASSERT_TRUE(no_seat);
  EXPECT_EQ(no_seat->operation, wire::Operation::kRejoin);
  EXPECT_EQ(no_seat->code, wire::RoomError::kNoSeat);

  auto& bob = RejoiningBob();
  auto joined = bob.Await<wire::Joined>();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->room, "race");
  EXPECT_EQ(joined->actor, 2u);
  // Of the two racers only alice's 1001 is sent again, so the count is 1 and the next Instantiated
  // must be hers.
  EXPECT_EQ(joined->cached_objects, 1u) << "the others' objects only: bob kept his own";
  auto others = bob.Await<wire::Instantiated>();
  ASSERT_TRUE(others);
  EXPECT_EQ(others->object.object_id, 1001u);
  auto resumed = alice.Await<wire::PlayerResumed>();
  ASSERT_TRUE(resumed);
  EXPECT_EQ(resumed->actor, 2u);
  EXPECT_EQ(relay_->metrics().kept_seats(), 0);
  EXPECT_EQ(relay_->metrics().rejoins(), 1u);

  // His racer is still his, both ways.
  bob.Send(wire::Rpc{kBobsRacer, wire::Target::kOthers, "Harp", {std::int32_t{2}}});
  auto rpc = alice.Await<wire::RpcEvent>();
  ASSERT_TRUE(rpc);
  EXPECT_EQ(rpc->sender, 2u);
  EXPECT_EQ(rpc->sender_uid, "bob");
  alice.Send(wire::Rpc{1001, wire::Target::kOthers, "Harp", {std::int32_t{1}}});
  EXPECT_TRUE(bob.Await<wire::RpcEvent>());
}

TEST_F(RejoinTest, ANewLinkTakesTheSeatFromAnOlderOneThatHasNotTimedOutYet) {
  // Here the old link is not abandoned: it is still up when the second one asks for the seat.
  auto [alice, old_bob] = RacingPair("race");
  old_bob.Send(wire::Instantiate{kBobsRacer, "Character", {}, {0, 0, 0, 1}});
  ASSERT_TRUE(alice.Await<wire::Instantiated>());
  auto& bob = RejoiningBob();
  auto joined = bob.Await<wire::Joined>();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->actor, 2u);

  // The old link no longer speaks for the seat, and its goodbye ends nothing.
  auto not_in_room = Drops(relay::Drop::kNotInRoom);
  old_bob.Send(wire::Rpc{kBobsRacer, wire::Target::kOthers, "Harp", {std::int32_t{9}}});
  // The counter runs over the relay's whole life, so the test waits for it to rise above the value
  // read before the send.
  EXPECT_TRUE(group_->Until([&] { return Drops(relay::Drop::kNotInRoom) > not_in_room; }, 3s));
  old_bob.Link().DisconnectNow();
  bob.Send(wire::Rpc{kBobsRacer, wire::Target::kOthers, "Harp", {std::int32_t{2}}});
  auto rpc = alice.Await<wire::RpcEvent>();
  ASSERT_TRUE(rpc);
  // The old link sent 9 first. Had it been relayed, it would be the first RpcEvent alice takes,
  // instead of the 2 from the new link.
  EXPECT_EQ(rpc->rpc.args.at(0), wire::Arg(std::int32_t{2}));
  // The checks below pump nothing, so late messages need this time to arrive before their absence
  // means anything.
  group_->Settle(300ms);
  EXPECT_FALSE(alice.Await<wire::Destroyed>(0ms));
  EXPECT_FALSE(alice.Await<wire::PlayerSuspended>(0ms)) << "nothing was lost";
}

TEST_F(RejoinTest, WhenTheWindowClosesTheLostPlayerLeavesAsAnyPlayerDoes) {
  // Replaces the ten-second relay from SetUp, so the test can wait for the window to close.
  StartWithWindow(2000);
  auto [alice, old_bob] = RaceThenLoseBob();
  ASSERT_TRUE(alice.Await<wire::PlayerSuspended>(8s));
  auto suspended_at = std::chrono::steady_clock::now();
  auto destroyed = alice.Await<wire::Destroyed>(8s);
  ASSERT_TRUE(destroyed) << "bob's racer outlived the window";
  // The clock starts only when alice has heard of the suspension, a little after the window
  // opened, so half of the 2 s is asked for.
  EXPECT_GE(std::chrono::steady_clock::now() - suspended_at, 1s) << "the seat went before its window";
  EXPECT_EQ(destroyed->object_id, kBobsRacer);
  auto left = alice.Await<wire::PlayerLeft>();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->actor, 2u);
  EXPECT_EQ(relay_->metrics().kept_seats(), 0);
  EXPECT_EQ(relay_->metrics().rejoins(), 0u);

  // The room still exists with alice in it, so the refusal is about the seat and not about a
  // missing room.
  auto& bob = RejoiningBob();
  auto failed = bob.Await<wire::OperationFailed>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, wire::RoomError::kNoSeat);
}

TEST_F(RejoinTest, AGracefulDisconnectLeavesAtOnce) {
  auto [alice, bob] = RacingPair("race");
  bob.Send(wire::Instantiate{kBobsRacer, "Character", {}, {0, 0, 0, 1}});
  ASSERT_TRUE(alice.Await<wire::Instantiated>());
  bob.Link().Disconnect();
  // The default wait of 3 s is far below the 10 s window, so a racer destroyed in time cannot be
  // owed to the window closing.
  auto destroyed = alice.Await<wire::Destroyed>();
  ASSERT_TRUE(destroyed) << "a goodbye was taken for a lost link";
  EXPECT_FALSE(alice.Await<wire::PlayerSuspended>(0ms));
  EXPECT_TRUE(alice.Await<wire::PlayerLeft>());
}

}  // namespace
}  // namespace vorkan::relay_test
