#pragma once
// An in-memory relay for game tests: the relay's own room directory behind
// transports that deliver at once (through the same encoder and reader as
// the wire). Each transport is one player; its token is taken as its uid.

#include <map>
#include <memory>
#include <string>

#include "platform/net/relay_transport.h"
#include "server/relay/room_directory.h"

namespace net::testing {

class FakeRelay;

class FakeTransport final : public RelayTransport {
 public:
  FakeTransport(FakeRelay& relay, std::string uid, std::uint32_t slot);
  ~FakeTransport() override;
  void SetSink(Sink sink) override { sink_ = std::move(sink); }
  void Open(const std::string& game_version) override;
  void Send(const wire::Message& message) override;
  void Close() override;

  // The connection is lost for good (the relay sees a silent peer go and
  // keeps no seat for it).
  void Drop();
  // The link is lost: the relay keeps the seat for its rejoin window, and
  // every Open fails as an unreachable relay does until Resume().
  void Suspend();
  // The relay is reachable again (the client's next Open gets through).
  void Resume();
  // Messages this player sent that the relay dropped.
  std::size_t Dropped() const { return dropped_; }
  // The wire bytes of the messages sent and delivered (no transport framing).
  TransportTraffic Traffic() const override { return traffic_; }

 private:
  friend class FakeRelay;
  void Deliver(TransportEvent event) {
    if (sink_) sink_(std::move(event));
  }
  FakeRelay& relay_;
  std::string uid_;
  vorkan::relay::Seat seat_;
  bool open_ = false;
  bool cut_ = false;
  std::size_t dropped_ = 0;
  TransportTraffic traffic_;
  Sink sink_;
};

class FakeRelay final : public vorkan::relay::Outbox {
 public:
  explicit FakeRelay(std::uint64_t rejoin_window_ms = 10000);
  ~FakeRelay() override;
  // A transport for player `uid` (an empty uid is refused at hello).
  std::unique_ptr<FakeTransport> Connect(std::string uid);
  std::size_t Rooms() const { return rooms_.room_count(); }
  // Lets the rejoin window pass: seats kept for lost links leave their rooms.
  void PassRejoinWindow();

  void send(const vorkan::relay::PeerRef& to, wire::Channel channel, std::span<const std::uint8_t> bytes) override;

 private:
  friend class FakeTransport;
  vorkan::relay::RelayMetrics metrics_{1};
  std::uint64_t rejoin_window_ms_;
  std::uint64_t now_ms_ = 0;  // the relay's clock, moved on by PassRejoinWindow
  vorkan::relay::RoomDirectory rooms_;
  std::map<std::uint32_t, FakeTransport*> transports_;
  std::uint32_t next_slot_ = 0;
};

}  // namespace net::testing
