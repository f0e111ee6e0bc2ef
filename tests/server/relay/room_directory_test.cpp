// The room directory on its own, from several threads at once, as the
// relay's host threads call it.
#include "server/relay/room_directory.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace vorkan::relay {
namespace {

namespace wire = net::wire;

// Keeps what each peer would be sent, decoded.
class Inbox final : public Outbox {
 public:
  // Called from several threads at once. Decoding happens before the lock is taken, so only the
  // map is guarded. A message that does not decode fails the test and is not kept.
  void send(const PeerRef& to, wire::Channel, std::span<const std::uint8_t> bytes) override {
    auto decoded = wire::Decode(bytes);
    ASSERT_TRUE(decoded.ok());
    std::lock_guard lock(mutex_);
    by_slot_[to.slot].push_back(std::move(decoded.message));
  }
  // Returns a copy made under the lock, so the caller can read it while others still send. A slot
  // that got nothing yields an empty list.
  std::vector<wire::Message> Of(std::uint32_t slot) {
    std::lock_guard lock(mutex_);
    return by_slot_[slot];
  }

 private:
  std::mutex mutex_;
  // Keyed by slot alone and not by host, so seats that share an inbox need different slots even on
  // different hosts.
  std::map<std::uint32_t, std::vector<wire::Message>> by_slot_;
};

// "<prefix><n>", appended so that GCC 12 does not warn about operator+ on a temporary.
std::string Numbered(const char* prefix, std::uint32_t n) {
  std::string text = prefix;
  text += std::to_string(n);
  return text;
}

// Slot 7 gives uid "p7". Room and actor stay unset here; the directory fills them in when the seat
// enters a room.
Seat SeatOf(std::uint32_t slot, std::uint16_t host = 0) {
  Seat s;
  s.peer = {host, slot, 1};
  s.uid = Numbered("p", slot);
  s.app_id = "vorkan";
  s.game_version = "1.0";
  return s;
}

TEST(RoomDirectoryTest, ListsEveryRoomWithItsMembersUntilItEmpties) {
  RelayMetrics metrics(1);
  RoomDirectory rooms(metrics, 1);
  Inbox inbox;
  Seat owner = SeatOf(0), guest = SeatOf(1), alone = SeatOf(2);
  rooms.create(owner, wire::CreateRoom{"race", {2, true, false, true}}, inbox);
  rooms.join(guest, wire::JoinRoom{"race"}, inbox);
  rooms.create(alone, wire::CreateRoom{"solo", {2, true, false, true}}, inbox);
  std::map<std::string, std::size_t> listed;
  for (const auto& room : rooms.rooms()) {
    // Collected in a map, so the check does not depend on the order in which rooms are listed.
    listed[room.name] = room.players;
    EXPECT_LT(room.age_s, 60u) << room.name;
  }
  EXPECT_EQ(listed, (std::map<std::string, std::size_t>{{"race", 2}, {"solo", 1}}));
  // The only player of "solo" leaves, which must remove that room and leave "race" alone.
  rooms.leave(alone, inbox, true);
  ASSERT_EQ(rooms.rooms().size(), 1u);
  EXPECT_EQ(rooms.rooms()[0].name, "race");
}

TEST(RoomDirectoryTest, PlayersRacingJoinOrCreateFromTwoThreadsAlwaysShareARoom) {
  RelayMetrics metrics(2);
  RoomDirectory rooms(metrics, 1);
  Inbox inbox;
  constexpr int kRounds = 500;
  std::vector<Seat> first, second;
  for (int i = 0; i < kRounds; ++i) {
    // Even slots go to host 0 and odd ones to host 1, so no two seats share a slot: round 3 uses 6
    // and 7.
    first.push_back(SeatOf(2 * i, 0));
    second.push_back(SeatOf(2 * i + 1, 1));
  }
  // Both vectors are complete before the threads start and each thread changes only its own seats,
  // so the directory, its metrics and the inbox are all that is shared.
  auto racer = [&](std::vector<Seat>& seats) {
    for (int i = 0; i < kRounds; ++i)
      rooms.join_or_create(seats[i], wire::JoinOrCreate{Numbered("invite-", i), {2, true, false, true}}, inbox);
  };
  // std::thread copies its arguments; std::ref makes the directory write into the very seats that
  // are checked below.
  std::thread a(racer, std::ref(first)), b(racer, std::ref(second));
  a.join();
  b.join();
  for (int i = 0; i < kRounds; ++i) {
    ASSERT_TRUE(first[i].room && second[i].room) << "round " << i;
    EXPECT_EQ(first[i].room, second[i].room) << "round " << i;
    EXPECT_NE(first[i].actor, second[i].actor) << "round " << i;
  }
  // One room for each name: had both threads created "invite-3", the count would be above 500.
  EXPECT_EQ(rooms.room_count(), static_cast<std::size_t>(kRounds));
  EXPECT_EQ(metrics.rooms(), kRounds);
}

TEST(RoomDirectoryTest, LeavingFromAnotherThreadWhileTheOtherRelaysKeepsTheRoomConsistent) {
  RelayMetrics metrics(2);
  RoomDirectory rooms(metrics, 1);
  Inbox inbox;
  Seat owner = SeatOf(0, 0);
  rooms.create(owner, wire::CreateRoom{"race", {2, true, false, true}}, inbox);
  // A false result means the call went through. The racer must exist before the guests start,
  // since each of them is expected to be shown it.
  ASSERT_FALSE(rooms.instantiate(owner, wire::Instantiate{1001, "Character", {}, {}}, inbox));
  // A guest joins and leaves again and again while the owner relays states.
  std::thread guest([&] {
    for (int i = 0; i < 300; ++i) {
      // Each round takes a new slot, 1000 to 1299, so every guest's messages can be checked
      // separately.
      Seat s = SeatOf(1000 + i, 1);
      rooms.join(s, wire::JoinRoom{"race"}, inbox);
      rooms.leave(s, inbox, true);
    }
  });
  for (std::uint32_t n = 1; n <= 3000; ++n)
    EXPECT_FALSE(rooms.transform(owner, wire::Transform{1001, n, {}, {}}, inbox));
  // The inboxes are complete only once the guest thread has ended.
  guest.join();
  // Every guest saw the owner's racer right after its Joined.
  for (int i = 0; i < 300; ++i) {
    auto got = inbox.Of(1000 + i);
    // How many of the owner's states fall between joining and leaving depends on timing, so only
    // the first two messages and the last are fixed.
    ASSERT_GE(got.size(), 2u) << i;
    EXPECT_TRUE(std::holds_alternative<wire::Joined>(got[0])) << i;
    EXPECT_TRUE(std::holds_alternative<wire::Instantiated>(got[1])) << i;
    // Left must be the last one: a state relayed to the guest after it left would stand behind it.
    EXPECT_TRUE(std::holds_alternative<wire::Left>(got.back())) << i;
  }
  rooms.leave(owner, inbox, true);
  EXPECT_EQ(rooms.room_count(), 0u);
  EXPECT_EQ(metrics.rooms(), 0);
}

}  // namespace
}  // namespace vorkan::relay
