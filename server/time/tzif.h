#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "server/time/posix_tz.h"

namespace vorkan::server {

// The offset rules of one zone read from a TZif file (versions 1 to 4):
// its transitions, and the footer rule for instants after the last one.
class TzifZone {
 public:
  // Parses the bytes of a TZif file; nullopt when malformed.
  static std::optional<TzifZone> parse(std::string_view bytes);

  // Seconds east of UTC in effect at a UTC instant.
  std::int32_t utc_offset_at(std::int64_t unix_seconds) const;

 private:
  std::vector<std::int64_t> transitions_;
  std::vector<std::uint8_t> transition_types_;
  std::vector<std::int32_t> type_offsets_;
  std::optional<PosixTz> footer_;
};

}  // namespace vorkan::server
