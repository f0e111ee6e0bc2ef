// Rooms on the real relay over loopback: matchmaking, named rooms, partitions,
// cached instantiations, object ownership and leaving.
#include <gtest/gtest.h>

#include "tests/server/relay/relay_fixture.h"

namespace vorkan::relay_test {
namespace {

using wire::Operation;
using wire::RoomError;

constexpr wire::RoomOptions kVisible{2, true, true, true};
// Differs from kVisible only in the third value, which decides whether JoinRandom may find the
// room. The leading 2 is the player limit, and the second value being false closes a room.
constexpr wire::RoomOptions kHidden{2, true, false, true};

wire::Instantiate Racer(std::uint32_t actor) {
  // Each actor has its own range of object ids and this is the first one used in it: actor 1 gets
  // 1001, the id RacingPair gives alice's racer, and actor 2 gets 2001.
  return wire::Instantiate{actor * wire::kObjectsPerActor + 1, "Character", {0.4f, 0.15f, 0}, {0, 0, 0, 1}};
}

// "M<i>", built so that GCC 12 does not warn about operator+ on a temporary.
std::string Numbered(const char* prefix, int i) {
  std::string name = prefix;
  name += std::to_string(i);
  return name;
}

wire::Rpc Call(std::uint32_t object, std::string method, std::vector<wire::Arg> args = {}) {
  return wire::Rpc{object, wire::Target::kOthers, std::move(method), std::move(args)};
}

using RoomsTest = RelayFixture;

TEST_F(RoomsTest, RandomJoinFailsWithNoRoomThenPairsTwoPlayersInTheCreatedRoom) {
  auto& a = Player("alice");
  // Sent before any room exists on this test's fresh relay, so a failure is the only right answer.
  a.Send(wire::JoinRandom{});
  auto failed = a.Await<wire::OperationFailed>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->operation, Operation::kJoinRandom);
  EXPECT_EQ(failed->code, RoomError::kNoMatch);
  EXPECT_FALSE(failed->message.empty());

  a.Send(wire::CreateRoom{"", kVisible});
  auto created = a.Await<wire::Joined>();
  ASSERT_TRUE(created);
  EXPECT_FALSE(created->room.empty()) << "the relay names an unnamed room";

  auto& b = Player("bob");
  b.Send(wire::JoinRandom{});
  auto joined = b.Await<wire::Joined>();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->room, created->room);
  // The joiner's list includes the joiner, hence two players; alice, who was there before, hears
  // of bob through PlayerJoined instead.
  ASSERT_EQ(joined->players.size(), 2u);
  EXPECT_NE(joined->actor, created->actor);
  auto arrived = a.Await<wire::PlayerJoined>();
  ASSERT_TRUE(arrived);
  EXPECT_EQ(arrived->player.uid, "bob");

  // The room is full now: a third random join finds nothing.
  auto& c = Player("carol");
  c.Send(wire::JoinRandom{});
  auto none = c.Await<wire::OperationFailed>();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->code, RoomError::kNoMatch);
}

TEST_F(RoomsTest, HiddenRoomsAreNeverJoinedAtRandom) {
  auto& a = Player("alice");
  a.Send(wire::CreateRoom{"hidden-1", kHidden});
  ASSERT_TRUE(a.Await<wire::Joined>());
  auto& b = Player("bob");
  b.Send(wire::JoinRandom{});
  auto failed = b.Await<wire::OperationFailed>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, RoomError::kNoMatch);
  // Joining by name works, which shows that the random join failed because the room is hidden and
  // not because it is closed or full.
  b.Send(wire::JoinRoom{"hidden-1"});
  EXPECT_TRUE(b.Await<wire::Joined>());
}

// One request that must fail, with the operation and the code its failure has to carry; `what`
// names the case in the output.
struct NamedCase {
  const char* what;
  wire::Message request;
  Operation operation;
  RoomError code;
};

TEST_F(RoomsTest, NamedRoomRequestsFailWithTheirOwnCodes) {
  auto& owner = Player("owner");
  owner.Send(wire::CreateRoom{"taken", kHidden});
  ASSERT_TRUE(owner.Await<wire::Joined>());
  auto& closer = Player("closer");
  closer.Send(wire::CreateRoom{"closed", {2, false, false, true}});
  ASSERT_TRUE(closer.Await<wire::Joined>());
  auto& guest = Player("guest");
  // Takes the second and last seat of "taken", which the cases for a full room depend on.
  guest.Send(wire::JoinRoom{"taken"});
  ASSERT_TRUE(guest.Await<wire::Joined>());

  // JoinOrCreate on a room that exists fails as a join, so its row expects kJoinRoom. No room has
  // the 65-character name either, yet the code must be kBadName and not kRoomMissing: the name is
  // judged before the lookup.
  const NamedCase cases[] = {
      {"a taken name", wire::CreateRoom{"taken", kHidden}, Operation::kCreateRoom, RoomError::kNameTaken},
      {"a missing room", wire::JoinRoom{"missing"}, Operation::kJoinRoom, RoomError::kRoomMissing},
      {"a full room", wire::JoinRoom{"taken"}, Operation::kJoinRoom, RoomError::kRoomFull},
      {"a closed room", wire::JoinRoom{"closed"}, Operation::kJoinRoom, RoomError::kRoomClosed},
      {"a full room by join-or-create", wire::JoinOrCreate{"taken", kHidden}, Operation::kJoinRoom,
       RoomError::kRoomFull},
      {"a name with a space", wire::CreateRoom{"two words", kHidden}, Operation::kCreateRoom, RoomError::kBadName},
      {"a name of 65 characters", wire::JoinRoom{std::string(65, 'x')}, Operation::kJoinRoom, RoomError::kBadName},
      {"three players", wire::CreateRoom{"big", {3, true, true, true}}, Operation::kCreateRoom,
       RoomError::kBadOptions},
  };
  // One player can send all the requests because each of them fails. If one succeeded, the asker
  // would sit in a room and later requests could fail for that reason instead of their own.
  auto& asker = Player("asker");
  for (const auto& c : cases) {
    asker.Send(c.request);
    auto failed = asker.Await<wire::OperationFailed>();
    ASSERT_TRUE(failed) << c.what;
    EXPECT_EQ(failed->operation, c.operation) << c.what;
    EXPECT_EQ(failed->code, c.code) << c.what;
  }
}

TEST_F(RoomsTest, APlayerIsInOneRoomAtATime) {
  auto& a = PlayerInRoom("alice", "first");
  // The name "second" is free and the options are valid, so being in "first" is the only ground
  // left for refusing.
  a.Send(wire::CreateRoom{"second", kHidden});
  auto failed = a.Await<wire::OperationFailed>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, RoomError::kAlreadyInRoom);
}

TEST_F(RoomsTest, GameVersionsArePartitionsThatNeverMeet) {
  auto& old_game = Player("old", "1.0");
  old_game.Send(wire::CreateRoom{"shared-name", kVisible});
  ASSERT_TRUE(old_game.Await<wire::Joined>());

  auto& new_game = Player("new", "2.0");
  new_game.Send(wire::JoinRandom{});
  auto random = new_game.Await<wire::OperationFailed>();
  ASSERT_TRUE(random);
  EXPECT_EQ(random->code, RoomError::kNoMatch);
  // Even the exact name must not reveal the other version's room: the answer is that it is
  // missing, not that it may not be entered.
  new_game.Send(wire::JoinRoom{"shared-name"});
  auto named = new_game.Await<wire::OperationFailed>();
  ASSERT_TRUE(named);
  EXPECT_EQ(named->code, RoomError::kRoomMissing);
  // The same name is free in the other partition.
  new_game.Send(wire::CreateRoom{"shared-name", kVisible});
  auto own = new_game.Await<wire::Joined>();
  ASSERT_TRUE(own);
  // A single player shows that this is a new room and not the old game's room of the same name.
  EXPECT_EQ(own->players.size(), 1u);
}

TEST_F(RoomsTest, TwoPlayersRacingJoinOrCreateOnOneNameShareOneRoom) {
  for (int round = 0; round < 5; ++round) {
    // Every round needs its own name, because the players of earlier rounds stay connected and
    // keep their rooms full.
    std::string name = "invite-" + std::to_string(round);
    auto& a = Player("inviter" + std::to_string(round));
    auto& b = Player("invitee" + std::to_string(round));
    a.Send(wire::JoinOrCreate{name, kHidden});
    // Sent before either answer is awaited, so the relay may handle the two requests in either
    // order.
    b.Send(wire::JoinOrCreate{name, kHidden});
    auto ja = a.Await<wire::Joined>();
    auto jb = b.Await<wire::Joined>();
    ASSERT_TRUE(ja && jb) << name;
    EXPECT_EQ(ja->room, name);
    EXPECT_EQ(jb->room, name);
    EXPECT_NE(ja->actor, jb->actor);
    // Whoever got in first was told of one player and the other of two. Which of them that is
    // isn't fixed, so only the larger count is checked.
    EXPECT_EQ(std::max(ja->players.size(), jb->players.size()), 2u);
  }
}

TEST_F(RoomsTest, AJoinerGetsTheCachedInstantiationsInOrderBeforeLaterRpcs) {
  auto& a = PlayerInRoom("alice", "race");
  // The first player to enter a room is actor 1.
  const std::uint32_t a_actor = 1;
  a.Send(Racer(a_actor));
  a.Send(Call(Racer(a_actor).object_id, "Harp", {std::int32_t{2}}));  // nobody else is there yet

  auto& b = Player("bob");
  b.Send(wire::JoinRoom{"race"});
  auto joined = b.Await<wire::Joined>();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->cached_objects, 1u) << "the joiner is told how many cached objects follow";
  // Sent only after bob's Joined has arrived, so the relay handles it with bob already in the
  // room. The earlier "Harp" call must not reach him, which the count of three messages below
  // confirms.
  a.Send(Call(Racer(a_actor).object_id, "SetZpos", {12.5f}));
  ASSERT_TRUE(b.Await<wire::RpcEvent>());

  // In order: Joined, the cached instantiation, then the RPC sent after the join.
  const auto& got = b.Received();
  std::vector<std::size_t> kinds;
  // Received still holds the messages Await took. Welcome is left out of `kinds` because it
  // belongs to the connection and not to the room.
  for (const auto& m : got)
    if (!std::holds_alternative<wire::Welcome>(m)) kinds.push_back(m.index());
  ASSERT_EQ(kinds.size(), 3u);
  EXPECT_EQ(kinds[0], wire::Message(wire::Joined{}).index());
  EXPECT_EQ(kinds[1], wire::Message(wire::Instantiated{}).index());
  EXPECT_EQ(kinds[2], wire::Message(wire::RpcEvent{}).index());
  // Welcome is at index 0 of the full list, so each message sits one place later here than in
  // `kinds`: the instantiation at 2 and the RPC at 3.
  const auto& cached = std::get<wire::Instantiated>(got[2]);
  EXPECT_EQ(cached.owner, a_actor);
  EXPECT_EQ(cached.object, Racer(a_actor));
  const auto& rpc = std::get<wire::RpcEvent>(got[3]);
  EXPECT_EQ(rpc.rpc.method, "SetZpos");
  EXPECT_EQ(rpc.sender_uid, "alice");
}

TEST_F(RoomsTest, RpcsCarryTheSendersVerifiedUidAndTypedArgumentsInOrder) {
  auto [a, b] = RacingPair();
  // RacingPair reports problems with EXPECT, which doesn't end the test. Going on without a
  // complete pair would only add failures that hide the first one.
  if (HasFailure()) return;
  // An empty value, a negative integer, a float and a string with quotes and braces, so that both
  // the type and the content of each argument are compared.
  const std::vector<wire::Arg> args{wire::NoValue{}, std::int32_t{-7}, 2.5f, std::string(R"({"Id":"alice"})")};
  // All 50 are sent before the first is awaited, so the numbered names show whether the order was
  // kept on the way.
  for (int i = 0; i < 50; ++i) a.Send(Call(Racer(1).object_id, Numbered("M", i), args));
  for (int i = 0; i < 50; ++i) {
    auto rpc = b.Await<wire::RpcEvent>();
    ASSERT_TRUE(rpc) << i;
    EXPECT_EQ(rpc->rpc.method, Numbered("M", i));
    EXPECT_EQ(rpc->rpc.args, args);
    EXPECT_EQ(rpc->sender_uid, "alice");
    EXPECT_EQ(rpc->sender, 1u);
  }
}

TEST_F(RoomsTest, OnlyTheOwnerSpeaksForItsObjectExceptResend) {
  auto [a, b] = RacingPair();
  if (HasFailure()) return;
  // Only the increase counts, so drops from setting up the pair can't upset the check at the end.
  auto before = Drops(relay::Drop::kNotOwner);

  const std::uint32_t alices_object = Racer(1).object_id;
  b.Send(Call(alices_object, "AnemyWin"));
  b.Send(wire::Transform{alices_object, 1, {0, 0, 99}, {}});
  b.Send(wire::Instantiate{alices_object, "Character", {}, {}});  // an id in alice's range
  // The one method a player may call on another's object. It is sent last, so if "AnemyWin" had
  // been let through, alice would take that call first and the name check would fail.
  b.Send(Call(alices_object, "resend"));
  auto resend = a.Await<wire::RpcEvent>();
  ASSERT_TRUE(resend);
  EXPECT_EQ(resend->rpc.method, "resend");
  EXPECT_EQ(resend->sender_uid, "bob");
  // Gives a message that got through by mistake time to arrive; the two checks that follow don't
  // wait.
  group_->Settle(100ms);
  EXPECT_FALSE(a.Await<wire::RpcEvent>(0ms)) << "alice got a message for her object from bob";
  EXPECT_FALSE(a.Await<wire::TransformEvent>(0ms));
  // The three are the RPC, the transform and the instantiation; "resend" is not counted.
  EXPECT_EQ(Drops(relay::Drop::kNotOwner) - before, 3u);
}

TEST_F(RoomsTest, OneNetworkedObjectPerPlayer) {
  auto& a = PlayerInRoom("alice", "race");
  auto& b = Player("bob");
  b.Send(wire::JoinRoom{"race"});
  ASSERT_TRUE(b.Await<wire::Joined>());
  a.Send(Racer(1));
  auto second = Racer(1);
  // 1002 is still in alice's own range, so it is the limit of one object that refuses it and not
  // the ownership rule, which counts under another reason.
  second.object_id += 1;
  a.Send(second);
  ASSERT_TRUE(b.Await<wire::Instantiated>());
  group_->Settle(100ms);
  EXPECT_FALSE(b.Await<wire::Instantiated>(0ms));
  EXPECT_EQ(Drops(relay::Drop::kObjectLimit), 1u);
}

TEST_F(RoomsTest, TransformsAndVoiceGoToTheOtherPlayerOnly) {
  auto [a, b] = RacingPair();
  if (HasFailure()) return;
  // The first state sent for this object has sequence 7, so a sequence need not start at 1 to be
  // accepted.
  a.Send(wire::Transform{Racer(1).object_id, 7, {1, 2, 3}, {0, 0.1f, 0, 0.99f}});
  a.Send(wire::Voice{Racer(1).object_id, 1, std::string(60, 'v')});
  auto state = b.Await<wire::TransformEvent>();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->state.sequence, 7u);
  EXPECT_EQ(state->state.position, (wire::Vec3{1, 2, 3}));
  auto voice = b.Await<wire::VoiceEvent>();
  ASSERT_TRUE(voice);
  EXPECT_EQ(voice->voice.frame, std::string(60, 'v'));
  group_->Settle(50ms);
  EXPECT_FALSE(a.Await<wire::TransformEvent>(0ms)) << "the sender got its own state back";
  EXPECT_FALSE(a.Await<wire::VoiceEvent>(0ms));
}

TEST_F(RoomsTest, LeavingDestroysTheLeaversObjectsAndDropsTheEmptyRoom) {
  auto& a = PlayerInRoom("alice", "race");
  auto& b = Player("bob");
  b.Send(wire::JoinRoom{"race"});
  ASSERT_TRUE(b.Await<wire::Joined>());
  // Bob entered second, so he is actor 2 and may only create objects in that range.
  b.Send(Racer(2));
  ASSERT_TRUE(a.Await<wire::Instantiated>());
  // A graceful leave delivers what the leaver queued before it.
  b.Send(Call(Racer(2).object_id, "AnemyWin"));
  b.Send(wire::LeaveRoom{});
  ASSERT_TRUE(b.Await<wire::Left>());
  // Await picks by type, so this and the next two waits prove that the call, Destroyed and
  // PlayerLeft all arrive, but not in which order.
  auto last = a.Await<wire::RpcEvent>();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->rpc.method, "AnemyWin");
  auto destroyed = a.Await<wire::Destroyed>();
  ASSERT_TRUE(destroyed);
  EXPECT_EQ(destroyed->object_id, Racer(2).object_id);
  auto left = a.Await<wire::PlayerLeft>();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->actor, 2u);

  // A newcomer does not see the leaver's object.
  auto& c = Player("carol");
  c.Send(wire::JoinRoom{"race"});
  // Carol fits into the room for two only because bob's leaving freed his seat.
  ASSERT_TRUE(c.Await<wire::Joined>());
  group_->Settle(50ms);
  EXPECT_FALSE(c.Await<wire::Instantiated>(0ms));

  a.Send(wire::LeaveRoom{});
  c.Send(wire::LeaveRoom{});
  ASSERT_TRUE(a.Await<wire::Left>());
  ASSERT_TRUE(c.Await<wire::Left>());
  // The count changes on the relay's side, so it is polled for up to 2 s while the peers are still
  // being pumped.
  EXPECT_TRUE(group_->Until([&] { return relay_->metrics().rooms() == 0; }, 2s));
}

TEST_F(RoomsTest, ADisconnectedPlayersObjectIsDestroyedOnTheOtherSide) {
  auto& a = PlayerInRoom("alice", "race");
  auto& b = Player("bob");
  b.Send(wire::JoinRoom{"race"});
  ASSERT_TRUE(b.Await<wire::Joined>());
  b.Send(Racer(2));
  ASSERT_TRUE(a.Await<wire::Instantiated>());
  // Ends the link without a LeaveRoom, so the relay has to clean up because of the lost connection
  // alone.
  b.Link().DisconnectNow();
  auto destroyed = a.Await<wire::Destroyed>();
  ASSERT_TRUE(destroyed);
  EXPECT_EQ(destroyed->object_id, Racer(2).object_id);
  EXPECT_TRUE(a.Await<wire::PlayerLeft>());
}

// Two hosts on one port: the kernel spreads the players over both, and a
// room whose players sit on different hosts still relays between them.
class CrossHostTest : public RelayFixture {
 protected:
  // Doesn't call the base SetUp, which would first start a relay with the default configuration.
  void SetUp() override {
    relay::RelayConfig config;
    config.threads = 4;
    Start(config);
  }
};

TEST_F(CrossHostTest, EveryPairRelaysWhicheverHostsItsPlayersSitOn) {
  constexpr int kPairs = 12;
  // Pointers to peers stay valid as more are added, because the group holds each peer in its own
  // allocation.
  std::vector<RelayPeer*> owners, guests;
  for (int i = 0; i < kPairs; ++i) {
    owners.push_back(&PlayerInRoom("owner" + std::to_string(i), "room" + std::to_string(i)));
    guests.push_back(&Player("guest" + std::to_string(i)));
    guests.back()->Send(wire::JoinRoom{"room" + std::to_string(i)});
  }
  int busy_hosts = 0;
  // Adds 1 for each host with at least one peer: counts of 15, 9, 0 and 0 give 2.
  for (std::size_t h = 0; h < relay_->host_count(); ++h) busy_hosts += relay_->metrics().shard(h).peers.load() > 0;
  // Without this check the test could pass with all 24 players on one host and never relay between
  // two.
  EXPECT_GE(busy_hosts, 2) << "all players landed on one host";
  for (int i = 0; i < kPairs; ++i) {
    ASSERT_TRUE(guests[i]->Await<wire::Joined>()) << i;
    // Actors are numbered per room, so every owner is 1 and every guest 2. The same object ids are
    // therefore in use in all 12 rooms at once and must not clash.
    owners[i]->Send(Racer(1));
    ASSERT_TRUE(guests[i]->Await<wire::Instantiated>()) << i;
    guests[i]->Send(Racer(2));
    ASSERT_TRUE(owners[i]->Await<wire::Instantiated>()) << i;
    owners[i]->Send(Call(Racer(1).object_id, Numbered("ping", i)));
    auto rpc = guests[i]->Await<wire::RpcEvent>();
    ASSERT_TRUE(rpc) << i;
    // The pair's number in the name shows that the call came from this room and not from one with
    // the same object id.
    EXPECT_EQ(rpc->rpc.method, Numbered("ping", i));
  }
}

}  // namespace
}  // namespace vorkan::relay_test
