/*
 * Runs one outgoing ENet connection on a client host with room for a single peer. Connect only
 * starts the handshake; connected_ turns true when a later Service call sees the connect event,
 * and until then sends are refused. Send encodes into a reused buffer and hands it to SendRaw,
 * which queues a packet that Service transmits. peer_ marks the link as in use from Connect until
 * a disconnect event or an immediate drop clears it.
 */
#include "platform/net/relay_link.h"

#include <enet/enet.h>

#include <mutex>
#include <stdexcept>

namespace net {
namespace {

void InitializeEnet() {
  // When initialisation throws, call_once leaves the flag unset, so the next link constructed
  // tries again.
  static std::once_flag once;
  std::call_once(once, [] {
    if (enet_initialize() != 0) throw std::runtime_error("cannot initialise ENet");
  });
}

enet_uint32 FlagsOf(wire::Channel channel) {
  if (channel == wire::kReliable) return ENET_PACKET_FLAG_RELIABLE;
  // Unsequenced packets may arrive in any order and are not resent. Flags of 0 are also
  // unreliable, but ENet then discards packets older than the newest one delivered on that
  // channel.
  if (channel == wire::kVoice) return ENET_PACKET_FLAG_UNSEQUENCED;
  return 0;
}

}  // namespace

RelayLink::RelayLink(unsigned peer_timeout_ms) : timeout_ms_(peer_timeout_ms) {
  InitializeEnet();
  host_ = enet_host_create(nullptr, 1, wire::kChannelCount, 0, 0);
  if (!host_) throw std::runtime_error("cannot create an ENet client host");
  host_->maximumPacketSize = wire::kMaxMessageBytes;
}

RelayLink::~RelayLink() {
  if (peer_) enet_peer_reset(peer_);
  enet_host_destroy(host_);
}

bool RelayLink::Connect(const RelayAddress& address) {
  if (peer_) return true;
  ENetAddress a{};
  if (enet_address_set_host(&a, address.host.c_str()) != 0) return false;
  a.port = address.port;
  peer_ = enet_host_connect(host_, &a, wire::kChannelCount, 0);
  if (!peer_) return false;
  // The 0 keeps ENet's default retry limit; the other two values bound the timeout. With 3000 ms,
  // an unanswering peer can be dropped from 1500 ms on and at the latest around 3000 ms.
  enet_peer_timeout(peer_, 0, timeout_ms_ / 2, timeout_ms_);
  enet_peer_ping_interval(peer_, 1000);
  return true;
}

bool RelayLink::Send(const wire::Message& message) {
  if (!wire::Encode(message, buffer_)) return false;
  auto channel = wire::ChannelOf(message);
  return SendRaw(buffer_, channel, channel == wire::kReliable);
}

bool RelayLink::SendRaw(std::span<const std::uint8_t> bytes, wire::Channel channel, bool reliable) {
  if (!connected_) return false;
  enet_uint32 flags = reliable ? static_cast<enet_uint32>(ENET_PACKET_FLAG_RELIABLE) : FlagsOf(channel);
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
  // ENet takes ownership of the packet only when the send succeeds, so a refused one must be freed
  // here.
  if (enet_peer_send(peer_, channel, packet) != 0) {
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

std::uint64_t RelayLink::SentBytes() const { return host_->totalSentData; }
std::uint64_t RelayLink::ReceivedBytes() const { return host_->totalReceivedData; }

void RelayLink::Service(int timeout_ms, const EventHandler& handler) {
  ENetEvent e;
  int r = enet_host_service(host_, &e, static_cast<enet_uint32>(timeout_ms < 0 ? 0 : timeout_ms));
  int rounds = 0;
  while (r > 0) {
    Event event;
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        connected_ = true;
        event.type = Event::kConnected;
        handler(event);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        connected_ = false;
        peer_ = nullptr;
        event.type = Event::kDisconnected;
        handler(event);
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        auto decoded = wire::Decode(std::span<const std::uint8_t>(e.packet->data, e.packet->dataLength));
        enet_packet_destroy(e.packet);
        if (!decoded.ok()) {
          ++malformed_;
          break;
        }
        event.type = Event::kMessage;
        event.message = std::move(decoded.message);
        handler(event);
        break;
      }
      case ENET_EVENT_TYPE_NONE: break;
    }
    // Events already queued are taken first. Once they run out, up to 63 more polls without
    // waiting look for new traffic.
    r = enet_host_check_events(host_, &e);
    // A bounded number of further receives, so that a busy link still returns.
    if (r <= 0 && ++rounds < 64) r = enet_host_service(host_, &e, 0);
  }
  enet_host_flush(host_);
}

void RelayLink::Disconnect() {
  // peer_ stays set, so IsBusy holds until Service handles the disconnect event.
  if (peer_) enet_peer_disconnect_later(peer_, wire::kLeavingDisconnect);
}

void RelayLink::DisconnectNow() {
  if (!peer_) return;
  // ENet raises no disconnect event for this call, so the fields are cleared here and the handler
  // hears nothing.
  enet_peer_disconnect_now(peer_, wire::kLeavingDisconnect);
  peer_ = nullptr;
  connected_ = false;
}

void RelayLink::Abandon() {
  if (!peer_) return;
  enet_peer_reset(peer_);
  peer_ = nullptr;
  connected_ = false;
}

unsigned RelayLink::RoundTripMs() const { return peer_ ? peer_->roundTripTime : 0; }

}  // namespace net
