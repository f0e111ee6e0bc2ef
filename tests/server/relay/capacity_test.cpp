// How many clients a relay takes: every client up to --max-clients, however
// few threads serve the hosts and however the kernel spreads the clients over
// the hosts' sockets; beyond that a refusal that says why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/relay/relay_fixture.h"

namespace vorkan::relay_test {
namespace {

// Builds user, room and method names such as "room4", so a failure shows which client or pair it
// concerns.
std::string Numbered(const char* prefix, int i) {
  std::string name = prefix;
  name += std::to_string(i);
  return name;
}

// Reads one sample from the metrics text. The space after the series keeps a longer name with the
// same beginning from matching, and the number starts right behind it: "x_total 3" gives 3. A
// series that is absent counts as 0.
std::uint64_t CountOf(const std::string& metrics, const std::string& series) {
  auto at = metrics.find(series + " ");
  if (at == std::string::npos) return 0;
  return std::stoull(metrics.substr(at + series.size() + 1));
}

const char* const kServerFullRefusals = "vorkan_relay_refusals_total{reason=\"server_full\"}";

struct Layout {
  unsigned threads;
  std::size_t max_clients, clients_per_host;
};

// Runs every test below once for each layout of threads, clients and hosts.
class CapacityTest : public RelayFixture, public ::testing::WithParamInterface<Layout> {
 protected:
  // Replaces the fixture's own SetUp, so that the relay starts with the limits of the layout.
  void SetUp() override {
    relay::RelayConfig config;
    config.threads = GetParam().threads;
    config.max_clients = GetParam().max_clients;
    config.clients_per_host = GetParam().clients_per_host;
    Start(config);
  }

  // A welcomed peer as `uid`, or the refusal it got instead.
  std::variant<RelayPeer*, wire::Refused> Arrive(const std::string& uid) {
    auto& peer = group_->Add();
    // A full relay refuses at once, so the hello may find the link closed.
    peer.Connect(HelloOf(uid));
    // Looks first at what has already arrived, then pumps the peers until something comes. If that
    // was neither a welcome nor a refusal, the loop goes round again.
    while (true) {
      if (peer.Await<wire::Welcome>(0ms)) return &peer;
      if (auto refused = peer.Await<wire::Refused>(0ms)) return *refused;
      if (!group_->Until([&] { return !peer.Received().empty(); }, 3s)) {
        ADD_FAILURE() << uid << " heard nothing";
        // The failure is already recorded; the empty refusal just gives the caller a value to
        // return with.
        return wire::Refused{};
      }
    }
  }

  int BusyHosts() {
    int busy = 0;
    // The comparison adds 1 for a host with at least one peer and 0 otherwise.
    for (std::size_t h = 0; h < relay_->host_count(); ++h) busy += relay_->metrics().shard(h).peers.load() > 0;
    return busy;
  }
};

TEST_P(CapacityTest, EveryClientUpToTheMostIsWelcomedAndRoomsRelayAcrossTheHosts) {
  const int clients = static_cast<int>(GetParam().max_clients);
  // 96 clients at 8 per host need 12 hosts, and 90 at 6 need 15, well above the 2 and 6 asked for
  // here.
  ASSERT_GE(relay_->host_count(), 2u * GetParam().threads) << "the layout should give each thread several hosts";
  std::vector<RelayPeer*> peers;
  for (int i = 0; i < clients; ++i) {
    auto arrived = Arrive(Numbered("p", i));
    ASSERT_TRUE(std::holds_alternative<RelayPeer*>(arrived)) << "client " << i << " of " << clients << " was refused";
    peers.push_back(std::get<RelayPeer*>(arrived));
  }
  // Without clients on at least two hosts the rooms below could not show that relaying works
  // across hosts.
  EXPECT_GE(BusyHosts(), 2) << "all clients landed on one host";
  EXPECT_EQ(relay_->metrics().peers(), clients);

  // Clients pair up by index: an even r owns room r and r + 1 is its guest, which makes 48 rooms
  // for 96 clients and 45 for 90. Each step is done for all pairs before the next begins, so the
  // rooms are in use at the same time.
  std::vector<std::uint32_t> owner_actor(clients);
  for (int r = 0; r + 1 < clients; r += 2) peers[r]->Send(wire::JoinOrCreate{Numbered("room", r), {2, true, false, true}});
  for (int r = 0; r + 1 < clients; r += 2) {
    auto joined = peers[r]->Await<wire::Joined>();
    ASSERT_TRUE(joined) << r;
    owner_actor[r] = joined->actor;
    // Sent after the owner's Joined has come, so the owner creates the room and the guest joins
    // it.
    peers[r + 1]->Send(wire::JoinOrCreate{Numbered("room", r), {2, true, false, true}});
  }
  for (int r = 0; r + 1 < clients; r += 2) {
    auto joined = peers[r + 1]->Await<wire::Joined>();
    ASSERT_TRUE(joined) << r + 1;
    ASSERT_EQ(joined->players.size(), 2u) << "the pair of room " << r << " did not meet";
    // Object ids are divided into blocks by actor; this is the one after the start of the owner's
    // block.
    peers[r]->Send(wire::Instantiate{owner_actor[r] * wire::kObjectsPerActor + 1, "Character", {}, {0, 0, 0, 1}});
  }
  for (int r = 0; r + 1 < clients; r += 2) {
    auto seen = peers[r + 1]->Await<wire::Instantiated>();
    ASSERT_TRUE(seen) << "the guest of room " << r << " did not see the owner's racer";
    // Uses the id as the guest received it, so the RPC also checks that both sides know the object
    // by the same number.
    peers[r]->Send(wire::Rpc{seen->object.object_id, wire::Target::kOthers, Numbered("ping", r), {}});
  }
  for (int r = 0; r + 1 < clients; r += 2) {
    auto rpc = peers[r + 1]->Await<wire::RpcEvent>();
    ASSERT_TRUE(rpc) << r;
    // The method name carries the room's number, so a message that strayed in from another room
    // would be noticed.
    EXPECT_EQ(rpc->rpc.method, Numbered("ping", r));
  }
  EXPECT_EQ(CountOf(relay_->metrics().render(), kServerFullRefusals), 0u);
}

// The limit has to work in both directions: it refuses while the relay is full and lets clients in
// again once the places are free.
TEST_P(CapacityTest, AFullRelayRefusesWithItsReasonAndTakesClientsAgainWhenPlacesFree) {
  const int clients = static_cast<int>(GetParam().max_clients);
  std::vector<RelayPeer*> peers;
  for (int i = 0; i < clients; ++i) {
    auto arrived = Arrive(Numbered("p", i));
    ASSERT_TRUE(std::holds_alternative<RelayPeer*>(arrived)) << "client " << i << " was refused";
    peers.push_back(std::get<RelayPeer*>(arrived));
  }
  constexpr int kLate = 3;
  for (int i = 0; i < kLate; ++i) {
    auto arrived = Arrive(Numbered("late", i));
    ASSERT_TRUE(std::holds_alternative<wire::Refused>(arrived)) << "late client " << i << " was welcomed";
    auto refused = std::get<wire::Refused>(arrived);
    EXPECT_EQ(refused.reason, wire::RefuseReason::kServerFull);
    EXPECT_FALSE(refused.message.empty());
  }
  // The counter must match the late clients exactly, with no refusal from the first crowd.
  EXPECT_EQ(CountOf(relay_->metrics().render(), kServerFullRefusals), static_cast<std::uint64_t>(kLate));

  // Everyone leaves; the relay notices, and a second crowd as large gets in
  // on the freed slots.
  for (auto* p : peers) p->Link().DisconnectNow();
  // The places are free once the relay has noticed the disconnects, which takes a moment; arriving
  // earlier could still meet a full relay.
  ASSERT_TRUE(group_->Until([&] { return relay_->metrics().peers() == 0; }, 10s))
      << relay_->metrics().peers() << " peers still connected";
  group_->Settle(300ms);  // past a sweep, which trims the hosts to the slots in use
  for (int i = 0; i < clients; ++i) {
    auto arrived = Arrive(Numbered("q", i));
    ASSERT_TRUE(std::holds_alternative<RelayPeer*>(arrived)) << "client " << i << " of the second crowd was refused";
  }
  // Still the three from before: the second crowd was let in without a single refusal.
  EXPECT_EQ(CountOf(relay_->metrics().render(), kServerFullRefusals), static_cast<std::uint64_t>(kLate));
}

// One thread with many small hosts, and three threads with a few each.
INSTANTIATE_TEST_SUITE_P(Layouts, CapacityTest,
                         ::testing::Values(Layout{1, 96, 8}, Layout{3, 90, 6}),
                         [](const auto& info) {
                           // Gives test names such as "1Threads96Clients"; gtest allows only
                           // letters, digits and underscores there.
                           return std::to_string(info.param.threads) + "Threads" +
                                  std::to_string(info.param.max_clients) + "Clients";
                         });

}  // namespace
}  // namespace vorkan::relay_test
