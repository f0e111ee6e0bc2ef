#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/time/posix_rule.h"

namespace date {
class time_zone;
}

namespace vorkan::server {

// True for names shaped like IANA zone names ("Europe/Amsterdam",
// "America/Argentina/Buenos_Aires", "Etc/GMT+5"): up to three segments of
// letters, digits, '_', '+' and '-', each starting with a letter, at most 64
// bytes. Such a name can never leave the zone folder.
bool is_plausible_zone_name(std::string_view name);

// One zone's offsets: the transitions the tz library reads from the
// system's zone file, and after the last of them the file's POSIX rule
// (which the library's reading of the system files leaves out).
class Zone {
 public:
  Zone(const date::time_zone& transitions, std::optional<PosixRule> after_last);

  // Seconds east of UTC in effect at a UTC instant.
  std::int32_t utc_offset_at(std::int64_t unix_seconds) const;

 private:
  const date::time_zone* transitions_;
  std::optional<PosixRule> after_last_;
};

// The system's zones (/usr/share/zoneinfo, through the tz library), looked
// up on first use and kept.
class ZoneLibrary {
 public:
  // Loads the library's list of zone names, so that the first request does not wait for it.
  ZoneLibrary();

  // The zone named `name`; nullptr when the name is refused or no zone has it.
  std::shared_ptr<const Zone> find(const std::string& name);

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const Zone>> zones_;  // nullptr: known to be missing
};

}  // namespace vorkan::server
