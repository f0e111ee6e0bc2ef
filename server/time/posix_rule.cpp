#include "server/time/posix_rule.h"

#include <date/date.h>

// ptz.h names hh_mm_ss unqualified where both date's and C++20's are in
// scope; GCC 12 finds the name ambiguous. Its own alias here resolves it.
namespace date {
template <class Duration>
using hh_mm_ss_in_date = hh_mm_ss<Duration>;
}
#define hh_mm_ss hh_mm_ss_in_date
#include <date/ptz.h>
#undef hh_mm_ss

#include <stdexcept>
#include <string>

namespace vorkan::server {

namespace {

// The library's parser takes any month number in a ",M<month>.<week>.<day>" date.
bool months_in_range(std::string_view text) {
  for (auto at = text.find(",M"); at != std::string_view::npos; at = text.find(",M", at + 2)) {
    int month = 0;
    std::size_t i = at + 2;
    for (; i < text.size() && i < at + 4 && text[i] >= '0' && text[i] <= '9'; ++i) month = month * 10 + (text[i] - '0');
    if (month < 1 || month > 12) return false;
  }
  return true;
}

}  // namespace

std::optional<PosixRule> PosixRule::parse(std::string_view text) {
  if (text.empty() || !months_in_range(text)) return std::nullopt;
  try {
    PosixRule rule;
    rule.rule_ = std::make_shared<const Posix::time_zone>(std::string(text));
    return rule;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::int32_t PosixRule::utc_offset_at(std::int64_t unix_seconds) const {
  auto info = rule_->get_info(date::sys_seconds{std::chrono::seconds{unix_seconds}});
  return static_cast<std::int32_t>(info.offset.count());
}

}  // namespace vorkan::server
