/*
 * Adds the relay's per-host counters up and writes them as Prometheus text. A failed decode
 * becomes a Drop through drop_of(), is counted in the shard of one host, and shows under its label
 * when render() walks the name table. Nothing here locks: the counters are loaded one after
 * another while other threads go on counting, so a page is not a snapshot of one instant and two
 * totals on it may differ by messages still in hand.
 */
#include "server/relay/relay_metrics.h"

#include <string>

namespace vorkan::relay {
namespace {

using net::wire::DecodeError;
using net::wire::RefuseReason;

// Indexed by the value of Drop, so both lists must keep one order: kRateLimited is 6, and entry 6
// is "rate_limited". Too many names do not compile, but a missing one does, and leaves an empty
// label at the end.
constexpr std::array<std::string_view, static_cast<std::size_t>(Drop::kCount)> kDropNames{
    "truncated",    "oversized",  "unknown_version", "unknown_kind",    "bad_value", "trailing_bytes",
    "rate_limited", "unexpected", "not_in_room",     "unknown_object",  "not_owner", "object_limit",
    "queue_full",   "host_full",  "half_open",       "packet_too_large"};

// Takes a slot number because render() walks the slots of the refusals array. A number without an
// enumerator falls through the switch and gives an empty name, which render() skips.
std::string_view refusal_name(std::size_t reason) {
  switch (static_cast<RefuseReason>(reason)) {
    case RefuseReason::kMissingToken: return "missing_token";
    case RefuseReason::kBadToken: return "bad_token";
    case RefuseReason::kExpiredToken: return "expired_token";
    case RefuseReason::kWrongApp: return "wrong_app";
    case RefuseReason::kBadVersion: return "bad_version";
    case RefuseReason::kProtocol: return "protocol";
    case RefuseReason::kFlood: return "flood";
    case RefuseReason::kServerFull: return "server_full";
  }
  return {};
}

// `field` picks one atomic of a shard and must return it by reference, since an atomic cannot be
// copied; hence the `auto&` in the lambdas that call this.
template <class F>
std::uint64_t sum(const std::vector<std::unique_ptr<RelayMetrics::Shard>>& shards, F&& field) {
  std::uint64_t total = 0;
  for (const auto& s : shards) total += field(*s).load(std::memory_order_relaxed);
  return total;
}

void counter(std::string& out, std::string_view name, std::string_view help, std::uint64_t value) {
  out += "# HELP " + std::string(name) + " " + std::string(help) + "\n# TYPE " + std::string(name) + " counter\n";
  out += std::string(name) + " " + std::to_string(value) + "\n";
}

void gauge(std::string& out, std::string_view name, std::string_view help, std::int64_t value) {
  out += "# HELP " + std::string(name) + " " + std::string(help) + "\n# TYPE " + std::string(name) + " gauge\n";
  out += std::string(name) + " " + std::to_string(value) + "\n";
}

}  // namespace

std::string_view drop_name(Drop drop) { return kDropNames[static_cast<std::size_t>(drop)]; }

// kNone shares the last return and would count as trailing bytes, so call this only once a decode
// has failed.
Drop drop_of(DecodeError error) {
  switch (error) {
    case DecodeError::kTruncated: return Drop::kTruncated;
    case DecodeError::kOversized: return Drop::kOversized;
    case DecodeError::kUnknownVersion: return Drop::kUnknownVersion;
    case DecodeError::kUnknownKind: return Drop::kUnknownKind;
    case DecodeError::kBadValue: return Drop::kBadValue;
    case DecodeError::kTrailingBytes:
    case DecodeError::kNone: break;
  }
  return Drop::kTrailingBytes;
}

// Shards are held by pointer because their atomics cannot be moved when the vector grows. The
// number of shards is fixed here, and shard() does not check its index.
RelayMetrics::RelayMetrics(std::size_t hosts) {
  for (std::size_t i = 0; i < hosts; ++i) shards_.push_back(std::make_unique<Shard>());
}

// A gauge falls as well as rises, so it is added up as a signed number and not through sum(),
// whose total is unsigned.
std::int64_t RelayMetrics::peers() const {
  std::int64_t total = 0;
  for (const auto& s : shards_) total += s->peers.load(std::memory_order_relaxed);
  return total;
}

std::int64_t RelayMetrics::half_open() const {
  std::int64_t total = 0;
  for (const auto& s : shards_) total += s->half_open.load(std::memory_order_relaxed);
  return total;
}

std::uint64_t RelayMetrics::drops(Drop d) const {
  return sum(shards_, [d](Shard& s) -> auto& { return s.drops[static_cast<std::size_t>(d)]; });
}

std::uint64_t RelayMetrics::messages_in() const {
  return sum(shards_, [](Shard& s) -> auto& { return s.messages_in; });
}

std::string RelayMetrics::render() const {
  std::string out;
  gauge(out, "vorkan_relay_rooms", "Rooms open now.", rooms());
  gauge(out, "vorkan_relay_peers", "Connected peers now.", peers());
  gauge(out, "vorkan_relay_kept_seats", "Seats of lost links waiting for a rejoin.", kept_seats());
  counter(out, "vorkan_relay_rejoins_total", "Lost links whose player took its seat back.", rejoins());
  gauge(out, "vorkan_relay_half_open_peers", "Peer slots held by handshakes not finished yet.", half_open());
  counter(out, "vorkan_relay_messages_in_total", "Messages received that decoded.",
          sum(shards_, [](Shard& s) -> auto& { return s.messages_in; }));
  counter(out, "vorkan_relay_messages_out_total", "Messages sent to peers.",
          sum(shards_, [](Shard& s) -> auto& { return s.messages_out; }));
  counter(out, "vorkan_relay_bytes_in_total", "Bytes of messages received.",
          sum(shards_, [](Shard& s) -> auto& { return s.bytes_in; }));
  counter(out, "vorkan_relay_bytes_out_total", "Bytes of messages sent.",
          sum(shards_, [](Shard& s) -> auto& { return s.bytes_out; }));
  counter(out, "vorkan_relay_connects_total", "Peers that connected.",
          sum(shards_, [](Shard& s) -> auto& { return s.connects; }));
  counter(out, "vorkan_relay_disconnects_total", "Peers that left or were timed out.",
          sum(shards_, [](Shard& s) -> auto& { return s.disconnects; }));
  // HELP and TYPE may stand only once per metric name, so the labelled series write them by hand;
  // counter() would repeat them for each reason.
  out += "# HELP vorkan_relay_drops_total Messages dropped, by reason.\n# TYPE vorkan_relay_drops_total counter\n";
  // Reasons that never occurred are written too, with 0, so that each series exists from the first
  // scrape.
  for (std::size_t d = 0; d < kDropNames.size(); ++d)
    out += "vorkan_relay_drops_total{reason=\"" + std::string(kDropNames[d]) + "\"} " +
           std::to_string(drops(static_cast<Drop>(d))) + "\n";
  out += "# HELP vorkan_relay_refusals_total Peers refused, by reason.\n# TYPE vorkan_relay_refusals_total counter\n";
  // Covers slots 1 to 15 of the 16 in a shard. A refusal counted in slot 0, or in one
  // refusal_name() does not know, is not shown.
  for (std::size_t r = 1; r < 16; ++r) {
    auto name = refusal_name(r);
    if (name.empty()) continue;
    out += "vorkan_relay_refusals_total{reason=\"" + std::string(name) + "\"} " +
           std::to_string(sum(shards_, [r](Shard& s) -> auto& { return s.refusals[r]; })) + "\n";
  }
  return out;
}

}  // namespace vorkan::relay
