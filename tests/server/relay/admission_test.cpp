// Who gets a peer slot: connection attempts that never finish their
// handshake hold one for a few seconds only, and one address cannot hold
// them all; clients that all reach one host's socket (one address and port
// carrying many connections) are taken until the relay as a whole is full.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/server/relay/relay_fixture.h"

namespace vorkan::relay_test {
namespace {

// A raw ENet host on `source`:0 (one socket) whose `connections` peers all
// connect to the relay at `port` at once; unless serviced it never answers
// again (half-open handshakes). Without the game's 4 KB packet limit.
class RawClient {
 public:
  RawClient(const char* source, std::uint16_t port, std::size_t connections) {
    relay::ensure_enet();
    ENetAddress local{};
    enet_address_set_host_ip(&local, source);
    host_ = enet_host_create(&local, connections, wire::kChannelCount, 0, 0);
    if (!host_) return;
    ENetAddress relay{};
    enet_address_set_host_ip(&relay, "127.0.0.1");
    relay.port = port;
    for (std::size_t i = 0; i < connections; ++i)
      peers_.push_back(enet_host_connect(host_, &relay, wire::kChannelCount, 0));
    enet_host_flush(host_);
  }
  ~RawClient() {
    if (host_) enet_host_destroy(host_);
  }
  bool Started() const { return host_ != nullptr; }
  ENetPeer* Peer(std::size_t i) const { return peers_.at(i); }
  std::size_t Connected() const { return connected_; }

  // Services the host until `done` holds or `limit` passes; true when it held.
  template <class F>
  bool ServiceUntil(F&& done, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      ENetEvent event;
      while (enet_host_service(host_, &event, 1) > 0) {
        connected_ += event.type == ENET_EVENT_TYPE_CONNECT;
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      }
    }
    return done();
  }

 private:
  ENetHost* host_ = nullptr;
  std::vector<ENetPeer*> peers_;
  std::size_t connected_ = 0;
};

// Links that each connect (no hello); how many finished their handshake
// within `limit`.
std::size_t Connected(std::vector<std::unique_ptr<net::RelayLink>>& links, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t connected = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    connected = 0;
    for (auto& link : links) {
      link->Service(0, [](net::RelayLink::Event&) {});
      connected += link->IsConnected();
    }
    if (connected == links.size()) break;
    std::this_thread::sleep_for(1ms);
  }
  return connected;
}

class AdmissionTest : public RelayFixture {
 protected:
  void SetUp() override {}
};

TEST_F(AdmissionTest, AFloodOfUnfinishedHandshakesFromOneAddressLocksNobodyOut) {
  relay::RelayConfig config;
  config.max_clients = 24;  // one host of a few dozen slots
  Start(config);
  RawClient flood("127.0.0.2", relay_->port(), 200);
  ASSERT_TRUE(flood.Started());
  std::this_thread::sleep_for(200ms);  // the relay takes the flood first

  std::vector<std::unique_ptr<net::RelayLink>> fresh;
  for (int i = 0; i < 20; ++i) {
    fresh.push_back(std::make_unique<net::RelayLink>());
    ASSERT_TRUE(fresh.back()->Connect({"127.0.0.1", relay_->port()}));
  }
  EXPECT_GE(Connected(fresh, 2s), 19u) << "the half-open handshakes of one address hold the slots";
  EXPECT_GT(Drops(relay::Drop::kHalfOpen), 0u) << "the flood was not bounded per address";
  fresh.clear();

  // An unfinished handshake does not hold its slot for long either.
  RawClient second("127.0.0.3", relay_->port(), 200);
  ASSERT_TRUE(second.Started());
  std::this_thread::sleep_for(200ms);
  auto deadline = std::chrono::steady_clock::now() + 10s;
  std::int64_t half_open = -1;
  while (std::chrono::steady_clock::now() < deadline && half_open != 0) {
    half_open = relay_->metrics().half_open();
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(half_open, 0) << "half-open slots outlived the peer timeout";
}

TEST_F(AdmissionTest, ClientsThatAllReachOneHostAreTakenUntilTheRelayIsFull) {
  relay::RelayConfig config;
  config.max_clients = 200;
  config.clients_per_host = 25;        // eight hosts planned for 25 clients each
  config.half_open_per_address = 200;  // all 150 handshakes at once: this is about slots
  Start(config);
  ASSERT_EQ(relay_->host_count(), 8u);
  // One client socket: every connection of it reaches the same host.
  RawClient client("127.0.0.1", relay_->port(), 150);
  ASSERT_TRUE(client.Started());
  // Within the hello timeout, after which the relay would free slots itself.
  client.ServiceUntil([&] { return client.Connected() == 150; }, 4s);
  std::size_t connected = client.Connected();
  EXPECT_EQ(connected, 150u) << "refused while the relay had room";
  EXPECT_EQ(Drops(relay::Drop::kHostFull), 0u);
}

TEST_F(AdmissionTest, PacketsOverTheLimitThatENetDropsAreCounted) {
  Start({});
  RawClient client("127.0.0.1", relay_->port(), 1);
  ASSERT_TRUE(client.Started());
  ENetPeer* peer = client.Peer(0);
  auto service_until = [&](auto done) { return client.ServiceUntil(done, 5s); };
  ASSERT_TRUE(service_until([&] { return peer->state == ENET_PEER_STATE_CONNECTED; }));
  // Within the limit (in fragments too), the packet reaches the relay's reader.
  std::vector<std::uint8_t> fits(wire::kMaxMessageBytes, 9);
  enet_peer_send(peer, wire::kReliable, enet_packet_create(fits.data(), fits.size(), ENET_PACKET_FLAG_RELIABLE));
  EXPECT_TRUE(service_until([&] { return Drops(relay::Drop::kUnknownVersion) > 0; }));
  EXPECT_EQ(Drops(relay::Drop::kPacketTooLarge), 0u) << "a packet within the limit was counted";
  struct Case {
    std::size_t bytes;
    enet_uint32 flags;
  };
  // A reliable packet over the limit goes out in fragments; an unreliable one in one datagram.
  for (const Case& c : {Case{wire::kMaxMessageBytes + 1000, ENET_PACKET_FLAG_RELIABLE},
                        Case{wire::kMaxMessageBytes + 200, ENET_PACKET_FLAG_UNSEQUENCED}}) {
    auto before = Drops(relay::Drop::kPacketTooLarge);
    std::vector<std::uint8_t> big(c.bytes, 1);
    ASSERT_EQ(enet_peer_send(peer, wire::kReliable, enet_packet_create(big.data(), big.size(), c.flags)), 0);
    EXPECT_TRUE(service_until([&] { return Drops(relay::Drop::kPacketTooLarge) > before; })) << c.bytes << " bytes";
  }
}

}  // namespace
}  // namespace vorkan::relay_test
