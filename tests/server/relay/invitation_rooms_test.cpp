// Invitation rooms: a room that names an allowed uid admits only its creator
// and that player, whoever of the two comes first; everyone else hears "full".
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "server/relay/room_directory.h"

namespace vorkan::relay {
namespace {

namespace wire = net::wire;
using wire::RoomError;

// Keeps the last message each peer would be sent.
class LastMessage final : public Outbox {
 public:
  // Takes the place of the network: decoding here makes bytes that are no valid message fail the
  // test, and a later message to the same slot replaces the earlier one.
  void send(const PeerRef& to, wire::Channel, std::span<const std::uint8_t> bytes) override {
    auto decoded = wire::Decode(bytes);
    ASSERT_TRUE(decoded.ok());
    last_[to.slot] = std::move(decoded.message);
  }
  // A slot that was never sent anything gets a default message. The reference stays valid while
  // other slots are added, as map nodes do not move.
  const wire::Message& Of(std::uint32_t slot) { return last_[slot]; }

 private:
  std::map<std::uint32_t, wire::Message> last_;
};

wire::RoomOptions Invitation(std::string allowed) {
  wire::RoomOptions options{2, true, false, true};
  options.allowed_uid = std::move(allowed);
  return options;
}
// The same options as Invitation() but with no allowed uid set, so a different outcome comes from
// the invitation alone.
const wire::RoomOptions kPlain{2, true, false, true};

// One request of one player and what it must come to: joined, or refused with a code.
struct Step {
  const char* uid;
  wire::Message request;
  // Empty when the request must be answered with Joined.
  std::optional<RoomError> refused;
};

struct Scenario {
  const char* what;
  std::vector<Step> steps;
};

class Players {
 public:
  // A uid seen before gets the same seat back, so the room it holds carries over from step to
  // step. References stay valid when further players are added.
  Seat& Of(const std::string& uid) {
    auto [it, added] = seats_.try_emplace(uid);
    if (added) {
      // The size already counts the new seat, so slots run 1, 2, 3 in order of first appearance.
      // They must differ, because LastMessage tells the players apart by slot.
      it->second.peer = {0, static_cast<std::uint32_t>(seats_.size()), 1};
      it->second.uid = uid;
      it->second.app_id = "vorkan";
      it->second.game_version = "1.0";
    }
    return it->second;
  }

 private:
  std::map<std::string, Seat> seats_;
};

// Picks the directory call by the kind of message held; anything but these three kinds fails the
// test.
void Request(RoomDirectory& rooms, Seat& seat, const wire::Message& request, Outbox& out) {
  if (auto* create = std::get_if<wire::CreateRoom>(&request)) return rooms.create(seat, *create, out);
  if (auto* join = std::get_if<wire::JoinRoom>(&request)) return rooms.join(seat, *join, out);
  if (auto* either = std::get_if<wire::JoinOrCreate>(&request)) return rooms.join_or_create(seat, *either, out);
  FAIL() << "not a room request";
}

TEST(InvitationRoomsTest, OnlyTheCreatorAndTheAllowedPlayerGetIn) {
  // Room "alice" allowing bob, asked for by alice, and room "alice" allowing alice, asked for by
  // bob, describe the same pair, so either may come first. Carol sending bob's exact request is
  // still refused, since her uid is neither the creator's nor the allowed one. The last scenario
  // holds requests refused for their options: a name that is neither player's, an empty name, and
  // a player inviting itself.
  const Scenario scenarios[] = {
      {"the inviter first, then a third player, then the friend",
       {{"alice", wire::JoinOrCreate{"alice", Invitation("bob")}, {}},
        {"carol", wire::JoinRoom{"alice"}, RoomError::kRoomFull},
        {"carol", wire::JoinOrCreate{"alice", kPlain}, RoomError::kRoomFull},
        {"carol", wire::JoinOrCreate{"alice", Invitation("alice")}, RoomError::kRoomFull},
        {"bob", wire::JoinOrCreate{"alice", Invitation("alice")}, {}}}},
      {"the friend first: the inviter still meets it, a third player does not",
       {{"bob", wire::JoinOrCreate{"alice", Invitation("alice")}, {}},
        {"carol", wire::JoinOrCreate{"alice", Invitation("alice")}, RoomError::kRoomFull},
        {"alice", wire::JoinOrCreate{"alice", Invitation("bob")}, {}}}},
      {"the friend joins by name alone",
       {{"alice", wire::CreateRoom{"alice", Invitation("bob")}, {}},
        {"bob", wire::JoinRoom{"alice"}, {}}}},
      {"an inviter does not join a room of another pair under its name",
       {{"carol", wire::CreateRoom{"alice", Invitation("alice")}, {}},
        {"alice", wire::JoinOrCreate{"alice", Invitation("bob")}, RoomError::kRoomFull},
        {"bob", wire::JoinOrCreate{"alice", Invitation("alice")}, RoomError::kRoomFull}}},
      {"an open room under the inviter's name is not an invitation",
       {{"carol", wire::CreateRoom{"alice", kPlain}, {}},
        {"alice", wire::JoinOrCreate{"alice", Invitation("bob")}, RoomError::kRoomFull}}},
      {"rooms of other names stay open to anyone",
       {{"alice", wire::CreateRoom{"race-7", kPlain}, {}},
        {"carol", wire::JoinRoom{"race-7"}, {}}}},
      {"an invitation room is named after one of its two players",
       {{"carol", wire::CreateRoom{"alice", Invitation("bob")}, RoomError::kBadOptions},
        {"carol", wire::JoinOrCreate{"alice", Invitation("bob")}, RoomError::kBadOptions},
        {"carol", wire::CreateRoom{"", Invitation("bob")}, RoomError::kBadOptions},
        {"carol", wire::CreateRoom{"carol", Invitation("carol")}, RoomError::kBadOptions}}},
  };
  for (const auto& scenario : scenarios) {
    // Each scenario starts with an empty directory and fresh seats, as most of them reuse the room
    // name "alice".
    RelayMetrics metrics(1);
    RoomDirectory rooms(metrics, 1);
    LastMessage out;
    Players players;
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
      const Step& step = scenario.steps[i];
      Seat& seat = players.Of(step.uid);
      Request(rooms, seat, step.request, out);
      const wire::Message& answer = out.Of(seat.peer.slot);
      std::string where = std::string(scenario.what) + ", step " + std::to_string(i + 1) + " (" + step.uid + ")";
      if (!step.refused) {
        // Joined must be the last message to this player; anything sent to it afterwards would
        // hide it.
        EXPECT_TRUE(std::holds_alternative<wire::Joined>(answer)) << where;
        continue;
      }
      auto* failed = std::get_if<wire::OperationFailed>(&answer);
      ASSERT_NE(failed, nullptr) << where;
      EXPECT_EQ(failed->code, *step.refused) << where;
      // A refusal must leave the seat without a room, so that the player can ask again, as carol
      // does three times in the first scenario.
      EXPECT_FALSE(seat.room) << where;
    }
  }
}

TEST(InvitationRoomsTest, AVisibleInvitationRoomIsNeverJoinedAtRandom) {
  RelayMetrics metrics(1);
  RoomDirectory rooms(metrics, 1);
  LastMessage out;
  Players players;
  // Invitation() leaves the room hidden, which could keep random joins out by itself. Made
  // visible, only the allowed uid can be the reason.
  wire::RoomOptions visible = Invitation("bob");
  visible.visible = true;
  rooms.create(players.Of("alice"), wire::CreateRoom{"alice", visible}, out);
  // If creation had failed, the checks below would pass with no room there at all.
  ASSERT_TRUE(players.Of("alice").room);
  // The room still has bob's place free, yet it must not be listed as waiting for a random player.
  EXPECT_TRUE(rooms.waiting_partitions().empty());
  Seat& carol = players.Of("carol");
  rooms.join_random(carol, out);
  EXPECT_FALSE(carol.room);
}

}  // namespace
}  // namespace vorkan::relay
