/*
 * Runs the test players' links and stores what they receive. Pump appends each message with a flag
 * that it is not yet taken; Take sets the flag but leaves the message, so Received still shows the
 * full history. Waiting goes through the group, which serves all its peers meanwhile.
 */
#include "tests/server/relay/relay_peer.h"

#include <thread>

namespace vorkan::relay_test {

RelayPeer::RelayPeer(PeerGroup& group, net::RelayAddress address) : group_(group), address_(std::move(address)) {}

bool RelayPeer::Connect(const wire::Hello& hello) {
  if (!link_.Connect(address_)) return false;
  // A disconnect also ends the wait early, and the result then rests on Send.
  if (!group_.Until([this] { return link_.IsConnected() || disconnected_; }, 3s)) return false;
  return link_.Send(hello);
}

void RelayPeer::Pump(int timeout_ms) {
  link_.Service(timeout_ms, [this](net::RelayLink::Event& e) {
    if (e.type == net::RelayLink::Event::kDisconnected) disconnected_ = true;
    if (e.type != net::RelayLink::Event::kMessage) return;
    received_.push_back(std::move(e.message));
    taken_.push_back(false);
  });
}

std::optional<wire::Message> RelayPeer::Take(std::size_t variant_index) {
  for (std::size_t i = 0; i < received_.size(); ++i) {
    if (taken_[i] || received_[i].index() != variant_index) continue;
    taken_[i] = true;
    return received_[i];
  }
  return std::nullopt;
}

RelayPeer& PeerGroup::Add() { return *peers_.emplace_back(std::make_unique<RelayPeer>(*this, address_)); }

void PeerGroup::PumpAll(int timeout_ms) {
  // With several peers none waits in its own Pump, as those waits would add up; one sleep follows
  // instead.
  for (auto& p : peers_) p->Pump(peers_.size() > 1 ? 0 : timeout_ms);
  if (peers_.size() > 1 && timeout_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
}

void PeerGroup::Settle(std::chrono::milliseconds duration) {
  auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline) PumpAll(1);
}

}  // namespace vorkan::relay_test
