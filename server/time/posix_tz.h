#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorkan::server {

// A POSIX TZ rule such as "CET-1CEST,M3.5.0,M10.5.0/3" (the footer of TZif
// files): a standard offset and optionally a daylight-saving offset with the
// yearly dates on which it starts and ends.
class PosixTz {
 public:
  // Parses a rule; nullopt when malformed.
  static std::optional<PosixTz> parse(std::string_view text);

  // Seconds east of UTC in effect at a UTC instant.
  std::int32_t utc_offset_at(std::int64_t unix_seconds) const;

 private:
  struct DateRule {
    enum Kind { Julian1, Julian0, MonthWeekDay } kind = MonthWeekDay;
    int day = 0, month = 0, week = 0, weekday = 0;
    std::int32_t time = 7200;  // seconds after local midnight
  };
  // Seconds from the start of `year` (UTC midnight, 1 January) to the rule's local date and time.
  static std::int64_t seconds_into_year(const DateRule& rule, int year);

  std::int32_t std_offset_ = 0;  // seconds east of UTC
  std::int32_t dst_offset_ = 0;
  bool has_dst_ = false;
  DateRule start_, end_;
};

}  // namespace vorkan::server
