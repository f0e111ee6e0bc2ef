#pragma once
// One connection to the relay over ENet, driven by whoever owns it (the
// multiplayer client's network thread, a test, the load tool): nothing runs
// unless Service() is called, and only one thread may use a link.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/protocol.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace net {

struct RelayAddress {
  std::string host;
  std::uint16_t port = 0;
};

class RelayLink {
 public:
  struct Event {
    enum Type { kConnected, kMessage, kDisconnected } type = kMessage;
    wire::Message message;  // for kMessage
  };
  using EventHandler = std::function<void(Event&)>;

  // `peer_timeout_ms`: the relay counts as gone after this long without an answer.
  explicit RelayLink(unsigned peer_timeout_ms = 3000);
  ~RelayLink();
  RelayLink(const RelayLink&) = delete;
  RelayLink& operator=(const RelayLink&) = delete;

  // Starts connecting (kConnected or kDisconnected follows); false for an
  // address that does not resolve.
  bool Connect(const RelayAddress& address);
  // Queues a message on its channel; false when not connected or when the
  // message cannot be encoded.
  bool Send(const wire::Message& message);
  // Bytes this link's host sent and received (ENet's own counters).
  std::uint64_t SentBytes() const;
  std::uint64_t ReceivedBytes() const;
  // Queues raw bytes (tests of the relay's reader).
  bool SendRaw(std::span<const std::uint8_t> bytes, wire::Channel channel, bool reliable);
  // Sends what is queued and handles what arrived, waiting up to `timeout_ms`
  // for the first event.
  void Service(int timeout_ms, const EventHandler& handler);
  // Leaves gracefully: what is queued goes out first, then the disconnect.
  void Disconnect();
  // Drops the connection at once, telling the relay (a leave: no rejoin).
  void DisconnectNow();
  // Drops the connection without a word, as a lost link looks to the relay.
  void Abandon();

  bool IsConnected() const { return connected_; }
  bool IsBusy() const { return peer_ != nullptr; }  // connecting, connected or disconnecting
  // Datagrams from the relay that did not decode.
  std::uint64_t Malformed() const { return malformed_; }
  // Round-trip time ENet measures, in ms.
  unsigned RoundTripMs() const;

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false;
  unsigned timeout_ms_;
  std::uint64_t malformed_ = 0;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace net
