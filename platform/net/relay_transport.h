#pragma once
// The connection a multiplayer client talks through. The real one runs ENet
// on a network thread of its own; game tests use an in-memory relay. Events
// may arrive on any thread: the client queues them to its main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/net/protocol.h"

namespace net {

// The bytes a transport has put on the wire and taken off it (all channels,
// with the transport's own framing), since it was made.
struct TransportTraffic {
  std::uint64_t sent_bytes = 0;
  std::uint64_t received_bytes = 0;
};

struct TransportEvent {
  enum Type {
    kMessage,  // a message from the relay (Welcome and Refused included)
    kClosed,   // the connection ended (refused, lost, or closed by us)
  } type = kMessage;
  wire::Message message;
  std::string reason;  // for kClosed: why, for the log
  // For kClosed: the link was lost (neither closed by us nor refused), so the
  // relay keeps this player's seat for its rejoin window.
  bool lost = false;
};

class RelayTransport {
 public:
  using Sink = std::function<void(TransportEvent)>;
  virtual ~RelayTransport() = default;
  // Where events go from now on (set once, before Open).
  virtual void SetSink(Sink sink) = 0;
  // Connects and says hello for `game_version` (the token and the relay's
  // address come from the transport's own settings). Ignored while open.
  virtual void Open(const std::string& game_version) = 0;
  // Queues a message; dropped while not open.
  virtual void Send(const wire::Message& message) = 0;
  // Closes gracefully: queued reliable messages go out first. kClosed follows.
  virtual void Close() = 0;
  // What went over the wire so far; any thread.
  virtual TransportTraffic Traffic() const { return {}; }
};

}  // namespace net
