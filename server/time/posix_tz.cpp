/*
 * Turns a POSIX TZ rule into offsets from UTC with calendar arithmetic of its own. The helpers
 * take the text as a view by reference and cut off what they matched, so the order of calls in
 * parse is the grammar. parse fills the two offsets and the two yearly dates; utc_offset_at works
 * out both dates for the year of the instant it is given and picks the offset by where the instant
 * lies between them.
 */
#include "server/time/posix_tz.h"

#include <chrono>

namespace vorkan::server {
namespace {

using namespace std::chrono;

bool parse_name(std::string_view& s) {
  if (!s.empty() && s.front() == '<') {
    auto close = s.find('>');
    // At least one character must stand between the brackets: "<>" has close at 1 and is refused,
    // "<+03>" has it at 4.
    if (close == std::string_view::npos || close < 2) return false;
    s.remove_prefix(close + 1);
    return true;
  }
  std::size_t n = 0;
  while (n < s.size() && ((s[n] >= 'A' && s[n] <= 'Z') || (s[n] >= 'a' && s[n] <= 'z'))) ++n;
  if (n < 3) return false;
  s.remove_prefix(n);
  return true;
}

// Takes at most three digits, so value cannot overflow; a fourth stays in the view and fails the
// caller's next check. Only the upper bound is tested here, so callers that need at least 1 test
// that themselves.
bool parse_number(std::string_view& s, int& out, int max) {
  std::size_t n = 0;
  int value = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9' && n < 3) value = value * 10 + (s[n++] - '0');
  if (n == 0 || value > max) return false;
  s.remove_prefix(n);
  out = value;
  return true;
}

// [+-]hh[:mm[:ss]] as seconds.
bool parse_hms(std::string_view& s, std::int32_t& out, int max_hours) {
  int sign = 1;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    if (s.front() == '-') sign = -1;
    s.remove_prefix(1);
  }
  int h = 0, m = 0, sec = 0;
  if (!parse_number(s, h, max_hours)) return false;
  if (!s.empty() && s.front() == ':') {
    s.remove_prefix(1);
    if (!parse_number(s, m, 59)) return false;
    if (!s.empty() && s.front() == ':') {
      s.remove_prefix(1);
      if (!parse_number(s, sec, 59)) return false;
    }
  }
  out = sign * (h * 3600 + m * 60 + sec);
  return true;
}

}  // namespace

std::optional<PosixTz> PosixTz::parse(std::string_view s) {
  PosixTz tz;
  std::int32_t west = 0;
  if (!parse_name(s) || !parse_hms(s, west, 24)) return std::nullopt;
  // POSIX counts offsets west of Greenwich as positive: "CET-1" gives west = -3600 and so 3600
  // seconds east.
  tz.std_offset_ = -west;
  if (s.empty()) return tz;
  if (!parse_name(s)) return std::nullopt;
  tz.has_dst_ = true;
  tz.dst_offset_ = tz.std_offset_ + 3600;
  if (!s.empty() && s.front() != ',') {
    if (!parse_hms(s, west, 24)) return std::nullopt;
    tz.dst_offset_ = -west;
  }
  if (s.empty()) {
    // No rule given: the US rules are the POSIX default.
    tz.start_ = {DateRule::MonthWeekDay, 0, 3, 2, 0, 7200};
    tz.end_ = {DateRule::MonthWeekDay, 0, 11, 1, 0, 7200};
    return tz;
  }
  for (DateRule* rule : {&tz.start_, &tz.end_}) {
    if (s.empty() || s.front() != ',') return std::nullopt;
    s.remove_prefix(1);
    if (!s.empty() && s.front() == 'M') {
      s.remove_prefix(1);
      rule->kind = DateRule::MonthWeekDay;
      // seconds_into_year builds a calendar month from this number, so it must be 1 to 12.
      if (!parse_number(s, rule->month, 12) || rule->month < 1 || s.empty() || s.front() != '.') return std::nullopt;
      s.remove_prefix(1);
      if (!parse_number(s, rule->week, 5) || rule->week < 1 || s.empty() || s.front() != '.') return std::nullopt;
      s.remove_prefix(1);
      if (!parse_number(s, rule->weekday, 6)) return std::nullopt;
    } else if (!s.empty() && s.front() == 'J') {
      s.remove_prefix(1);
      rule->kind = DateRule::Julian1;
      if (!parse_number(s, rule->day, 365) || rule->day < 1) return std::nullopt;
    } else {
      rule->kind = DateRule::Julian0;
      if (!parse_number(s, rule->day, 365)) return std::nullopt;
    }
    rule->time = 7200;
    if (!s.empty() && s.front() == '/') {
      s.remove_prefix(1);
      // The time may be negative or exceed 24 hours, so the change can fall on another day than
      // the date names.
      if (!parse_hms(s, rule->time, 167)) return std::nullopt;
    }
  }
  if (!s.empty()) return std::nullopt;
  return tz;
}

std::int64_t PosixTz::seconds_into_year(const DateRule& rule, int y) {
  const sys_days jan1 = year{y} / January / 1;
  std::int64_t day_of_year = 0;
  switch (rule.kind) {
    case DateRule::Julian1: {
      // Day 1..365, February 29 never counted.
      day_of_year = rule.day - 1;
      // Day 60 is 1 March in every year. In a leap year index 59 is 29 February, so 1 March moves
      // to index 60.
      if (year{y}.is_leap() && rule.day >= 60) ++day_of_year;
      break;
    }
    case DateRule::Julian0: day_of_year = rule.day; break;
    case DateRule::MonthWeekDay: {
      const sys_days first = year{y} / month{static_cast<unsigned>(rule.month)} / 1;
      unsigned first_weekday = weekday{first}.c_encoding();
      // Days from the 1st to the first wanted weekday. For M3.5.0 in 2024, 1 March is a Friday
      // (5), so (0 - 5 + 7) % 7 = 2 gives Sunday the 3rd, and four weeks more the 31st.
      int offset = (rule.weekday - static_cast<int>(first_weekday) + 7) % 7;
      sys_days day = first + days{offset + 7 * (rule.week - 1)};
      // Week 5 means the last such weekday, which may be the fourth: M10.5.0 in 2024 first lands
      // on 3 November and steps back to 27 October.
      const sys_days last = year{y} / month{static_cast<unsigned>(rule.month)} / std::chrono::last;
      while (day > last) day -= days{7};
      day_of_year = (day - jan1).count();
      break;
    }
  }
  return day_of_year * 86400 + rule.time;
}

std::int32_t PosixTz::utc_offset_at(std::int64_t t) const {
  if (!has_dst_) return std_offset_;
  auto local_days = floor<days>(sys_seconds{seconds{t + std_offset_}});
  int y = static_cast<int>(year_month_day{local_days}.year());
  const std::int64_t year_start = sys_seconds{sys_days{year{y} / January / 1}}.time_since_epoch().count();
  // The start is given in standard time, the end in daylight-saving time.
  std::int64_t start = year_start + seconds_into_year(start_, y) - std_offset_;
  std::int64_t end = year_start + seconds_into_year(end_, y) - dst_offset_;
  // Where the start comes later in the year than the end, as in the southern hemisphere, daylight
  // time runs over New Year, so only the stretch from end to start is standard time.
  bool in_dst = start < end ? (t >= start && t < end) : !(t >= end && t < start);
  return in_dst ? dst_offset_ : std_offset_;
}

}  // namespace vorkan::server
