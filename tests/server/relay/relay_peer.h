#pragma once
// A test's player on the relay: a RelayLink with the messages it received
// kept in order, and waits bounded in time that pump every peer of a group
// (so that no peer stops acknowledging while another is waited for).

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/relay_link.h"

namespace vorkan::relay_test {

namespace wire = net::wire;
using namespace std::chrono_literals;

class PeerGroup;

class RelayPeer {
 public:
  RelayPeer(PeerGroup& group, net::RelayAddress address);

  // Connects and sends a hello; the answer arrives later (Welcome or Refused).
  bool Connect(const wire::Hello& hello);
  void Send(const wire::Message& message) { link_.Send(message); }
  net::RelayLink& Link() { return link_; }

  // The first message of type T not yet taken, waiting up to `limit`.
  template <class T>
  std::optional<T> Await(std::chrono::milliseconds limit = 3s);
  // Everything received so far, in order.
  const std::vector<wire::Message>& Received() const { return received_; }
  bool Disconnected() const { return disconnected_; }

  void Pump(int timeout_ms);

 private:
  std::optional<wire::Message> Take(std::size_t variant_index);
  PeerGroup& group_;
  net::RelayAddress address_;
  net::RelayLink link_;
  wire::Hello hello_;
  bool disconnected_ = false;
  std::vector<wire::Message> received_;
  std::vector<bool> taken_;
};

class PeerGroup {
 public:
  explicit PeerGroup(net::RelayAddress address) : address_(std::move(address)) {}
  RelayPeer& Add();
  // Pumps every peer once.
  void PumpAll(int timeout_ms);
  // Pumps every peer for `duration` (lets in-flight messages arrive).
  void Settle(std::chrono::milliseconds duration);
  // Pumps until `done` holds or `limit` passes; true when it held.
  template <class F>
  bool Until(F&& done, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      PumpAll(1);
    }
    return true;
  }

 private:
  net::RelayAddress address_;
  std::vector<std::unique_ptr<RelayPeer>> peers_;
};

template <class T>
std::optional<T> RelayPeer::Await(std::chrono::milliseconds limit) {
  constexpr std::size_t index = wire::Message(T{}).index();
  std::optional<wire::Message> found;
  group_.Until([&] { return (found = Take(index)).has_value() || false; }, limit);
  if (!found) return std::nullopt;
  return std::get<T>(*found);
}

}  // namespace vorkan::relay_test
