#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace Posix {
class time_zone;
}

namespace vorkan::server {

// A POSIX TZ rule such as "CET-1CEST,M3.5.0,M10.5.0/3": a standard offset
// and optionally a daylight-saving one with the yearly dates on which it
// starts and ends. The last line of a zone file holds one; it gives the
// offsets after the file's last transition. Read by the tz library.
class PosixRule {
 public:
  // Parses a rule; nullopt when malformed.
  static std::optional<PosixRule> parse(std::string_view text);

  // Seconds east of UTC in effect at a UTC instant.
  std::int32_t utc_offset_at(std::int64_t unix_seconds) const;

 private:
  std::shared_ptr<const Posix::time_zone> rule_;
};

}  // namespace vorkan::server
