// What the relay does with hellos it must refuse and with datagrams that do
// not decode or break its limits.
#include <gtest/gtest.h>

#include <random>

#include "tests/server/relay/relay_fixture.h"

namespace vorkan::relay_test {
namespace {

using wire::RefuseReason;

using BadInputTest = RelayFixture;

struct RefusalCase {
  const char* what;
  RefuseReason reason;
};

// Each row spoils one part of an otherwise acceptable hello, so the reason that comes back shows
// which check refused it. A new row should keep that property, or the expected reason would depend
// on the order of the relay's checks.
TEST_F(BadInputTest, HellosThatAreNotAcceptedAreRefusedWithTheirReason) {
  server::IdTokenSigner stranger;  // a key the relay does not know
  // Taken once for all rows. The forged token runs until now + 3600, so expiry cannot be why it is
  // refused; the expired one ended an hour ago but carries the fixture's own signature.
  auto now = Now();
  struct Case {
    const char* what;
    wire::Hello hello;
    RefuseReason reason;
  };
  const Case cases[] = {
      {"no token", {"", "vorkan", "1.0"}, RefuseReason::kMissingToken},
      {"a forged token", {stranger.sign({"alice", "a@example.com", "Vorkan", now, now + 3600}), "vorkan", "1.0"},
       RefuseReason::kBadToken},
      {"a token that is not a JWT", {"not.a.token", "vorkan", "1.0"}, RefuseReason::kBadToken},
      {"an expired token", {signer.sign({"alice", "a@example.com", "Vorkan", now - 7200, now - 3600}), "vorkan", "1.0"},
       RefuseReason::kExpiredToken},
      {"a wrong app id", {Token("alice"), "other-game", "1.0"}, RefuseReason::kWrongApp},
      {"no game version", {Token("alice"), "vorkan", ""}, RefuseReason::kBadVersion},
  };
  for (const auto& c : cases) {
    auto& peer = group_->Add();
    ASSERT_TRUE(peer.Connect(c.hello)) << c.what;
    auto refused = peer.Await<wire::Refused>();
    ASSERT_TRUE(refused) << c.what;
    EXPECT_EQ(refused->reason, c.reason) << c.what;
    EXPECT_TRUE(group_->Until([&] { return peer.Disconnected(); }, 3s)) << c.what << ": still connected";
    // No waiting is needed: the peer is disconnected by now, so a Welcome could only have arrived
    // earlier.
    EXPECT_FALSE(peer.Await<wire::Welcome>(0ms)) << c.what;
  }
}

TEST_F(BadInputTest, ARoomRequestBeforeTheHelloIsRefused) {
  auto& peer = group_->Add();
  ASSERT_TRUE(peer.Connect(wire::Hello{}));  // an empty hello counts as no token...
  auto refused = peer.Await<wire::Refused>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->reason, RefuseReason::kMissingToken);

  // Connecting through the link opens the connection without sending a hello, unlike peer.Connect
  // above. Waiting for IsConnected makes JoinRandom the first message the relay gets from this
  // peer.
  auto& early = group_->Add();
  ASSERT_TRUE(early.Link().Connect({"127.0.0.1", relay_->port()}));
  ASSERT_TRUE(group_->Until([&] { return early.Link().IsConnected(); }, 3s));
  early.Send(wire::JoinRandom{});
  auto protocol = early.Await<wire::Refused>();
  ASSERT_TRUE(protocol);
  EXPECT_EQ(protocol->reason, RefuseReason::kProtocol);
}

TEST_F(BadInputTest, GarbageIsDroppedAndCountedWhileOtherRoomsGoOn) {
  auto [a, b] = RacingPair("calm");
  // A fatal assertion inside a helper only returns from that helper, so the test has to stop
  // itself before it uses a and b.
  if (HasFailure()) return;

  auto& vandal = PlayerInRoom("vandal", "noisy");
  // A well-formed RPC is the base for the damaged copies, each of which gets a single fault: three
  // bytes cut off, another first byte or one byte too many. That way each can be tied to one drop
  // reason.
  auto hello = wire::Encode(wire::Rpc{1001, wire::Target::kOthers, "Harp", {std::int32_t{1}}});
  std::vector<std::uint8_t> truncated(hello.begin(), hello.end() - 3);
  std::vector<std::uint8_t> unknown_version = hello;
  unknown_version[0] = 9;
  std::vector<std::uint8_t> unknown_kind = {wire::kVersion, 200};
  std::vector<std::uint8_t> trailing = hello;
  trailing.push_back(0);
  // Nothing follows the two length bytes, yet the expected drop is kOversized, not kTruncated: the
  // length has to be judged before the missing content is noticed.
  std::vector<std::uint8_t> oversized_string = {wire::kVersion, static_cast<std::uint8_t>(wire::Kind::kJoinRoom), 0xff,
                                                0x7f};
  // The fixed seed gives the same noise in every run. Byte 0 is then overwritten, since a random
  // value there could match the version and lead to another drop reason.
  std::mt19937 random(7);
  std::vector<std::uint8_t> noise(300);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  noise[0] = 77;  // not our version

  struct Garbage {
    std::vector<std::uint8_t> bytes;
    relay::Drop drop;
  };
  const Garbage garbage[] = {
      {truncated, relay::Drop::kTruncated},       {unknown_version, relay::Drop::kUnknownVersion},
      {unknown_kind, relay::Drop::kUnknownKind},  {trailing, relay::Drop::kTrailingBytes},
      {oversized_string, relay::Drop::kOversized}, {noise, relay::Drop::kUnknownVersion},
  };
  for (const auto& g : garbage) {
    // The counts add up over the test and two rows share kUnknownVersion, so each row must see a
    // rise over its own starting value; a check for more than zero would let the noise row pass on
    // the earlier drop.
    auto before = Drops(g.drop);
    ASSERT_TRUE(vandal.Link().SendRaw(g.bytes, wire::kReliable, true));
    EXPECT_TRUE(group_->Until([&] { return Drops(g.drop) > before; }, 2s)) << relay::drop_name(g.drop);
  }
  // An RPC for an object nobody instantiated in the vandal's room.
  auto unknown = Drops(relay::Drop::kUnknownObject);
  // Object 1001 does exist in the calm room, where it is used below, so this also shows that ids
  // are looked up per room.
  vandal.Send(wire::Rpc{1001, wire::Target::kOthers, "Harp", {}});
  EXPECT_TRUE(group_->Until([&] { return Drops(relay::Drop::kUnknownObject) > unknown; }, 2s));

  // Seven bad messages have been sent so far, against the 40 that end the connection in the next
  // test.
  EXPECT_FALSE(vandal.Disconnected()) << "a few bad datagrams do not end the connection";
  a.Send(wire::Rpc{1001, wire::Target::kOthers, "SetZpos", {1.0f}});
  EXPECT_TRUE(b.Await<wire::RpcEvent>()) << "the calm room stopped relaying";
}

TEST_F(BadInputTest, RepeatedGarbageEndsTheConnection) {
  auto& vandal = Player("vandal");
  std::vector<std::uint8_t> junk = {1, 2, 3};
  // Send results are ignored because the relay may cut the link before all 40 are out.
  for (int i = 0; i < 40; ++i) vandal.Link().SendRaw(junk, wire::kReliable, true);
  auto refused = vandal.Await<wire::Refused>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->reason, RefuseReason::kProtocol);
  EXPECT_TRUE(group_->Until([&] { return vandal.Disconnected(); }, 3s));
}

TEST_F(BadInputTest, MessagesOnAnotherChannelThanTheirOwnCountAsMalformedAndEndTheConnection) {
  struct Case {
    const char* what;
    bool in_room;
    wire::Message message;
    wire::Channel channel;
  };
  const Case cases[] = {
      {"room requests before any hello, on the voice channel", false, wire::JoinRandom{}, wire::kVoice},
      {"transform states on the voice channel", true, wire::Transform{1001, 1, {0, 0, 1}, {}}, wire::kVoice},
      {"RPCs on the state channel", true, wire::Rpc{1001, wire::Target::kOthers, "Harp", {std::int32_t{1}}},
       wire::kState},
  };
  int room = 0;
  for (const auto& c : cases) {
    RelayPeer* sender;
    RelayPeer* partner = nullptr;
    if (c.in_room) {
      // The counter gives each case a room of its own ("channels0", then "channels1"), so a pair
      // never meets the peers of an earlier case.
      auto [a, b] = RacingPair("channels" + std::to_string(room++));
      sender = &a, partner = &b;
    } else {
      sender = &group_->Add();
      ASSERT_TRUE(sender->Link().Connect({"127.0.0.1", relay_->port()})) << c.what;
      ASSERT_TRUE(group_->Until([&] { return sender->Link().IsConnected(); }, 3s)) << c.what;
    }
    auto bytes = wire::Encode(c.message);
    for (int i = 0; i < 400 && !sender->Disconnected(); ++i) {
      sender->Link().SendRaw(bytes, c.channel, false);
      // Pumping on every 50th send lets the refusal and the disconnect come in during the loop,
      // which is what allows it to end before 400.
      if (i % 50 == 0) group_->PumpAll(0);
    }
    // Well within the hello timeout, which would refuse the first case too.
    auto refused = sender->Await<wire::Refused>(2s);
    ASSERT_TRUE(refused) << c.what << ": never refused";
    EXPECT_EQ(refused->reason, RefuseReason::kProtocol) << c.what;
    EXPECT_TRUE(group_->Until([&] { return sender->Disconnected(); }, 3s)) << c.what;
    // The first case never enters a room and so has no partner. For the others both event types
    // are checked, whichever message was sent.
    if (partner) {
      EXPECT_FALSE(partner->Await<wire::TransformEvent>(0ms)) << c.what << ": relayed";
      EXPECT_FALSE(partner->Await<wire::RpcEvent>(0ms)) << c.what << ": relayed";
    }
  }
}

TEST_F(BadInputTest, ABoostBurstPassesAndASustainedFloodIsCappedThenCutOff) {
  auto [a, b] = RacingPair();
  if (HasFailure()) return;

  // A boost's burst of mode messages arrives whole.
  for (int i = 0; i < 150; ++i) a.Send(wire::Rpc{1001, wire::Target::kOthers, "Harp", {std::int32_t{i % 3}}});
  // Takes all 150 events out of b's queue, which is why the count of delivered messages further
  // down starts at 150.
  for (int i = 0; i < 150; ++i) ASSERT_TRUE(b.Await<wire::RpcEvent>()) << i;
  // With the counter still at zero here, any kRateLimited drop seen later comes from the flood.
  EXPECT_EQ(Drops(relay::Drop::kRateLimited), 0u);

  // A flood far beyond the rate is cut down, and in the end cut off.
  for (int i = 0; i < 3000 && !a.Disconnected(); ++i) {
    a.Send(wire::Rpc{1001, wire::Target::kOthers, "Harp", {std::int32_t{0}}});
    if (i % 100 == 0) group_->PumpAll(0);
  }
  EXPECT_TRUE(group_->Until([&] { return a.Disconnected(); }, 5s));
  EXPECT_GT(Drops(relay::Drop::kRateLimited), 0u);
  // The refusal must already have been received, since a is disconnected; hence the zero wait.
  auto refused = a.Await<wire::Refused>(0ms);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->reason, RefuseReason::kFlood);
  // Lets RPCs still on their way reach b before they are counted.
  group_->Settle(200ms);
  std::size_t delivered = 150;
  while (b.Await<wire::RpcEvent>(0ms)) ++delivered;
  // The limit includes the first 150, so fewer than 850 of up to 3000 flood messages may get
  // through.
  EXPECT_LT(delivered, 1000u) << "the flood went through";
  EXPECT_TRUE(b.Await<wire::Destroyed>()) << "the flooder's object stays after it was cut off";

  // Another room relays as before.
  auto& c = PlayerInRoom("carol", "other");
  auto& d = Player("dave");
  d.Send(wire::JoinRoom{"other"});
  ASSERT_TRUE(d.Await<wire::Joined>());
  // Sent only after dave has joined, so he gets the Instantiated event as a member and knows the
  // object before its RPC arrives.
  c.Send(wire::Instantiate{1001, "Character", {}, {}});
  ASSERT_TRUE(d.Await<wire::Instantiated>());
  c.Send(wire::Rpc{1001, wire::Target::kOthers, "Harp", {std::int32_t{2}}});
  EXPECT_TRUE(d.Await<wire::RpcEvent>());
}

}  // namespace
}  // namespace vorkan::relay_test
