/*
 * Tests the relay choice on hand-built lists of entries, with no Redis or relay process: rooms are
 * placed by name before and after one relay leaves, and a random match is steered by editing loads
 * and waiting rooms.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "server/relay/relay_registry.h"

namespace vorkan::relay {
namespace {

std::vector<RelayEntry> Relays(int count) {
  std::vector<RelayEntry> relays;
  for (int i = 0; i < count; ++i) relays.push_back({"10.0.0." + std::to_string(i + 1), 47410, 0, 0});
  return relays;
}

std::map<std::string, std::string> Placement(const std::vector<RelayEntry>& relays, int rooms) {
  std::map<std::string, std::string> placed;
  for (int r = 0; r < rooms; ++r) {
    const std::string room = "room-" + std::to_string(r);
    // The list must not be empty: relay_for_room gives null then.
    placed[room] = relay_for_room(relays, room)->address();
  }
  return placed;
}

TEST(RelayForRoom, SpreadsRoomsAndMovesOnlyTheRoomsOfARelayThatLeaves) {
  const auto four = Relays(4);
  const auto before = Placement(four, 2000);
  std::map<std::string, int> per_relay;
  for (const auto& [room, relay] : before) per_relay[relay]++;
  ASSERT_EQ(per_relay.size(), 4u);
  // An even split is 2000 / 4 = 500 rooms a relay; 350 leaves slack for an uneven one.
  for (const auto& [relay, count] : per_relay) EXPECT_GT(count, 350) << relay;

  // The set changes by one relay, given in another order: only its rooms move.
  std::vector<RelayEntry> three = {four[3], four[0], four[2]};
  const std::string gone = four[1].address();
  const auto after = Placement(three, 2000);
  for (const auto& [room, relay] : before) {
    if (relay == gone) {
      EXPECT_NE(after.at(room), gone);
    } else {
      EXPECT_EQ(after.at(room), relay) << room;
    }
  }
}

TEST(RelayChoice, ARandomMatchGoesWhereARoomOfItsVersionWaitsElseToTheLeastLoaded) {
  EXPECT_EQ(relay_for_room({}, "room"), nullptr);
  EXPECT_EQ(relay_for_match({}, "vorkan", "1.0"), nullptr);
  // The numbers after the port are rooms, then peers: b and c tie at 4 peers, so c wins with 2
  // rooms against 5. The room waiting on b is for 0.9 and does not count for 1.0.
  std::vector<RelayEntry> relays = {{"a", 1, 3, 10, {}}, {"b", 1, 5, 4, {{"vorkan", "0.9"}}}, {"c", 1, 2, 4, {}}};
  EXPECT_EQ(relay_for_match(relays, "vorkan", "1.0")->host, "c") << "fewest peers, then fewest rooms";
  // The matching room comes second, so the whole waiting list has to be searched.
  relays[0].waiting = {{"other-app", "1.0"}, {"vorkan", "1.0"}};
  EXPECT_EQ(relay_for_match(relays, "vorkan", "1.0")->host, "a") << "the busiest, but a room waits there";
  EXPECT_EQ(relay_for_match(relays, "vorkan", "0.9")->host, "b");
  relays[2].waiting = {{"vorkan", "1.0"}};
  EXPECT_EQ(relay_for_match(relays, "vorkan", "1.0")->host, "c") << "of two with a waiting room, the less loaded";
}

}  // namespace
}  // namespace vorkan::relay
