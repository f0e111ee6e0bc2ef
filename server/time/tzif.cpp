/*
 * Reads a TZif file into transitions, the offset type each one switches to, and an optional footer
 * rule. Reader walks the bytes once and remembers an overrun in ok, so parse can read whole tables
 * and test for failure afterwards. parse also makes sure that the type indexes exist and the
 * transitions are in order, and utc_offset_at relies on both without checking again.
 */
#include "server/time/tzif.h"

#include <algorithm>
#include <string>

namespace vorkan::server {
namespace {

// Reads big-endian integers from a byte range, remembering overruns.
struct Reader {
  std::string_view bytes;
  std::size_t at = 0;
  bool ok = true;

  std::uint64_t unsigned_be(std::size_t size) {
    // An overrun yields 0 and leaves the position alone; ok stays false from then on, so one test
    // after many reads is enough.
    if (at + size > bytes.size()) {
      ok = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    at += size;
    return v;
  }
  std::int64_t signed_be(std::size_t size) {
    std::uint64_t v = unsigned_be(size);
    // Four-byte values must pass through the 32-bit type to keep their sign: 0xFFFFFFFF becomes
    // -1, not 4294967295.
    if (size == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return static_cast<std::int64_t>(v);
  }
  void skip(std::uint64_t size) {
    if (at + size > bytes.size()) ok = false;
    else at += size;
  }
};

struct Counts {
  std::uint64_t isut, isstd, leap, time, type, chars;
};

bool read_header(Reader& r, char& version, Counts& c) {
  if (r.bytes.substr(r.at, 4) != "TZif") return false;
  r.skip(4);
  version = r.at < r.bytes.size() ? r.bytes[r.at] : 0;
  r.skip(16);
  // Values in a braced list are evaluated from left to right, so the order of the members in
  // Counts has to match the order in the file.
  c = {r.unsigned_be(4), r.unsigned_be(4), r.unsigned_be(4), r.unsigned_be(4), r.unsigned_be(4), r.unsigned_be(4)};
  // At least one type is needed because utc_offset_at falls back on the first. The upper limits
  // bound the loops and the tables that parse builds from these counts.
  return r.ok && c.type >= 1 && c.type <= 256 && c.time <= 100000 && c.chars <= 10000 && c.leap <= 10000;
}

}  // namespace

std::optional<TzifZone> TzifZone::parse(std::string_view bytes) {
  Reader r{bytes};
  char version = 0;
  Counts c{};
  if (!read_header(r, version, c)) return std::nullopt;
  std::size_t time_size = 4;
  if (version >= '2') {
    // From version 2 on, a block with 4-byte times comes first and is passed over: 5 bytes per
    // transition are its time and type index, 8 per leap second its time and correction. The
    // second block repeats the data with 8-byte times.
    r.skip(c.time * 5 + c.type * 6 + c.chars + c.leap * 8 + c.isstd + c.isut);
    if (!read_header(r, version, c)) return std::nullopt;
    time_size = 8;
  }
  TzifZone zone;
  for (std::uint64_t i = 0; i < c.time; ++i) zone.transitions_.push_back(r.signed_be(time_size));
  for (std::uint64_t i = 0; i < c.time; ++i) zone.transition_types_.push_back(static_cast<std::uint8_t>(r.unsigned_be(1)));
  for (std::uint64_t i = 0; i < c.type; ++i) {
    zone.type_offsets_.push_back(static_cast<std::int32_t>(r.signed_be(4)));
    r.skip(2);  // is-dst flag and abbreviation index
  }
  r.skip(c.chars + c.leap * (time_size + 4) + c.isstd + c.isut);
  if (!r.ok) return std::nullopt;
  for (auto t : zone.transition_types_)
    if (t >= zone.type_offsets_.size()) return std::nullopt;
  // The binary search in utc_offset_at needs ascending order.
  if (!std::is_sorted(zone.transitions_.begin(), zone.transitions_.end())) return std::nullopt;
  // The footer stands between two newlines. An empty one leaves footer_ unset; one that PosixTz
  // cannot read fails the whole file.
  if (time_size == 8 && r.at < bytes.size() && bytes[r.at] == '\n') {
    auto end = bytes.find('\n', r.at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    auto footer = bytes.substr(r.at + 1, end - r.at - 1);
    if (!footer.empty()) {
      zone.footer_ = PosixTz::parse(footer);
      if (!zone.footer_) return std::nullopt;
    }
  }
  return zone;
}

std::int32_t TzifZone::utc_offset_at(std::int64_t t) const {
  // The last transition's own instant already belongs to the footer. Without a footer the search
  // below finds no later transition and so uses the last one's type.
  if (transitions_.empty() || t >= transitions_.back()) {
    if (footer_) return footer_->utc_offset_at(t);
    if (transitions_.empty()) return type_offsets_.front();
  }
  if (t < transitions_.front()) return type_offsets_.front();
  // Finds the first transition after t, so the one before it is in force: with transitions at 100
  // and 200, t = 100 gives index 1 and uses entry 0.
  auto it = std::upper_bound(transitions_.begin(), transitions_.end(), t);
  return type_offsets_[transition_types_[static_cast<std::size_t>(it - transitions_.begin()) - 1]];
}

}  // namespace vorkan::server
