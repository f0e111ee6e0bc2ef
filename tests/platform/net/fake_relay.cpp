/*
 * Runs the relay's room directory in the same process as its players. An open transport encodes
 * each message, decodes it again and hands it to the shared rooms, whose answers come back through
 * send() to the sink of the transport in the addressed slot. Each transport registers itself by
 * slot and holds a reference to the relay, so the relay must outlive it. Relay time stands still
 * except in PassRejoinWindow.
 */
#include "tests/platform/net/fake_relay.h"

namespace net::testing {

FakeTransport::FakeTransport(FakeRelay& relay, std::string uid, std::uint32_t slot)
    : relay_(relay), uid_(std::move(uid)) {
  seat_.peer = {0, slot, slot + 1};
  relay_.transports_[slot] = this;
}

FakeTransport::~FakeTransport() {
  if (open_) relay_.rooms_.leave(seat_, relay_, false);
  relay_.transports_.erase(seat_.peer.slot);
}

void FakeTransport::Open(const std::string& game_version) {
  if (open_) return;
  if (cut_) {
    TransportEvent closed{TransportEvent::kClosed, {}, "the relay stopped answering"};
    closed.lost = true;
    return Deliver(std::move(closed));
  }
  if (uid_.empty()) {
    Deliver({TransportEvent::kMessage, wire::Refused{wire::RefuseReason::kMissingToken, "No ID token."}, {}});
    Deliver({TransportEvent::kClosed, {}, "refused: No ID token."});
    return;
  }
  // Set before the welcome is delivered, so that a sink which answers it with Send at once is not
  // ignored.
  open_ = true;
  seat_.uid = uid_;
  seat_.app_id = "vorkan";
  seat_.game_version = game_version;
  Deliver({TransportEvent::kMessage, wire::Welcome{uid_, static_cast<std::uint32_t>(relay_.rejoin_window_ms_)}, {}});
}

void FakeTransport::Send(const wire::Message& message) {
  if (!open_) return;
  // Through the wire form, as the real relay sees it.
  auto bytes = wire::Encode(message);
  // An empty result means the writer refused the message: it counts as dropped and adds no sent
  // bytes.
  if (bytes.empty()) {
    ++dropped_;
    return;
  }
  traffic_.sent_bytes += bytes.size();
  auto decoded = wire::Decode(bytes);
  if (!decoded.ok() || relay_.rooms_.handle(seat_, decoded.message, relay_)) ++dropped_;
}

void FakeTransport::Close() {
  if (!open_) return;
  relay_.rooms_.leave(seat_, relay_, false);
  // Cleared before the event goes out, because Open returns early while open_ is set and a sink
  // may reopen from its handler.
  open_ = false;
  Deliver({TransportEvent::kClosed, {}, "closed"});
}

void FakeTransport::Drop() {
  if (!open_) return;
  relay_.rooms_.leave(seat_, relay_, false);
  open_ = false;
  Deliver({TransportEvent::kClosed, {}, "the relay stopped answering"});
}

void FakeTransport::Suspend() {
  // Set even when nothing is open, so that a later Open also fails until Resume.
  cut_ = true;
  if (!open_) return;
  relay_.rooms_.suspend(seat_, relay_, relay_.now_ms_);
  open_ = false;
  TransportEvent closed{TransportEvent::kClosed, {}, "the relay stopped answering"};
  closed.lost = true;
  Deliver(std::move(closed));
}

void FakeTransport::Resume() { cut_ = false; }

FakeRelay::FakeRelay(std::uint64_t rejoin_window_ms)
    : rejoin_window_ms_(rejoin_window_ms), rooms_(metrics_, 1, rejoin_window_ms) {}

void FakeRelay::PassRejoinWindow() {
  now_ms_ += rejoin_window_ms_;
  rooms_.expire(now_ms_, *this);
}
FakeRelay::~FakeRelay() = default;

std::unique_ptr<FakeTransport> FakeRelay::Connect(std::string uid) {
  return std::make_unique<FakeTransport>(*this, std::move(uid), next_slot_++);
}

void FakeRelay::send(const vorkan::relay::PeerRef& to, wire::Channel, std::span<const std::uint8_t> bytes) {
  // A slot whose transport has been destroyed is no longer in the map, and its bytes are
  // discarded.
  auto it = transports_.find(to.slot);
  if (it == transports_.end()) return;
  it->second->traffic_.received_bytes += bytes.size();
  auto decoded = wire::Decode(bytes);
  if (decoded.ok()) it->second->Deliver({TransportEvent::kMessage, std::move(decoded.message), {}});
}

}  // namespace net::testing
