#pragma once
// Counters of the relay in Prometheus text form, one shard of relaxed atomics
// per ENet host; rendering sums the shards.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/protocol.h"

namespace vorkan::relay {

// Why a message was dropped (one label value each).
enum class Drop : std::uint8_t {
  kTruncated,
  kOversized,
  kUnknownVersion,
  kUnknownKind,
  kBadValue,
  kTrailingBytes,
  kRateLimited,
  kUnexpected,  // a message the relay never takes from a client, or one out of turn
  kNotInRoom,
  kUnknownObject,
  kNotOwner,
  kObjectLimit,
  kQueueFull,
  kHostFull,        // a connection attempt on a host whose peer slots were all taken
  kHalfOpen,        // a connection attempt from an address that holds its share of unfinished handshakes
  kPacketTooLarge,  // a packet over the message limit, which ENet drops before the relay sees it
  kCount
};
std::string_view drop_name(Drop drop);
Drop drop_of(net::wire::DecodeError error);

class RelayMetrics {
 public:
  explicit RelayMetrics(std::size_t hosts);

  struct alignas(64) Shard {
    std::atomic<std::uint64_t> messages_in{0}, messages_out{0}, bytes_in{0}, bytes_out{0};
    std::atomic<std::uint64_t> connects{0}, disconnects{0}, timeouts{0};
    std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(Drop::kCount)> drops{};
    std::array<std::atomic<std::uint64_t>, 16> refusals{};
    std::atomic<std::int64_t> peers{0};
    std::atomic<std::int64_t> half_open{0};  // slots whose handshake is not finished, at the last sweep
    void count_drop(Drop d) { drops[static_cast<std::size_t>(d)].fetch_add(1, std::memory_order_relaxed); }
  };
  Shard& shard(std::size_t host) { return *shards_[host]; }

  void room_opened() { rooms_.fetch_add(1, std::memory_order_relaxed); }
  void room_closed() { rooms_.fetch_sub(1, std::memory_order_relaxed); }
  // Seats of lost links kept for a rejoin, and the rejoins that took one back.
  void seat_kept() { kept_seats_.fetch_add(1, std::memory_order_relaxed); }
  void seat_released(bool rejoined) {
    kept_seats_.fetch_sub(1, std::memory_order_relaxed);
    if (rejoined) rejoins_.fetch_add(1, std::memory_order_relaxed);
  }
  std::int64_t kept_seats() const { return kept_seats_.load(std::memory_order_relaxed); }
  std::uint64_t rejoins() const { return rejoins_.load(std::memory_order_relaxed); }

  std::int64_t peers() const;
  std::int64_t half_open() const;
  std::int64_t rooms() const { return rooms_.load(std::memory_order_relaxed); }
  std::uint64_t drops(Drop d) const;
  std::uint64_t messages_in() const;

  // The Prometheus text exposition.
  std::string render() const;

 private:
  std::vector<std::unique_ptr<Shard>> shards_;
  std::atomic<std::int64_t> rooms_{0};
  std::atomic<std::int64_t> kept_seats_{0};
  std::atomic<std::uint64_t> rejoins_{0};
};

}  // namespace vorkan::relay
