/*
 * Finds time zones by name and gives their offsets. A name passes the shape check before it is
 * used in a path or a look-up; then the tz library supplies the transitions and the last line of
 * the zone file the rule for the time after them. The results, failures included, are kept in a
 * map that a mutex guards, and the Zone objects are shared and constant.
 */
#include "server/time/zone_name.h"

#include <date/tz.h>

#include <filesystem>
#include <fstream>

#include "server/log/log.h"

namespace vorkan::server {
namespace {

constexpr std::size_t kMaxRemembered = 2000;
constexpr std::uintmax_t kMaxZoneFileBytes = 1 << 20;
constexpr const char* kZoneFolder = "/usr/share/zoneinfo";

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The POSIX rule on the last line of a zone file (TZif version 2 and later),
// for the instants after its last transition; nullopt when it has none.
std::optional<PosixRule> rule_after_last_transition(const std::string& name) {
  // With an error code, file_size reports a missing file without throwing, and the zone then goes
  // without a rule.
  std::error_code ec;
  std::filesystem::path file = std::filesystem::path(kZoneFolder) / name;
  auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxZoneFileBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (bytes.size() < 6 || bytes.compare(0, 4, "TZif") != 0 || bytes[4] < '2' || bytes.back() != '\n')
    return std::nullopt;
  // Searching from the byte before the final newline finds the newline that opens the last line.
  // In 100 bytes with newlines at 80 and 99, the rule is the 18 bytes from 81 to 98. An empty line
  // gives an empty text, which PosixRule::parse turns into nullopt.
  auto start = bytes.rfind('\n', bytes.size() - 2);
  if (start == std::string::npos) return std::nullopt;
  return PosixRule::parse(std::string_view(bytes).substr(start + 1, bytes.size() - start - 2));
}

}  // namespace

bool is_plausible_zone_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  int segments = 0;
  std::size_t start = 0;
  // start may equal the size, so a trailing slash yields one more, empty segment and is refused.
  // Since a segment must start with a letter, ".." is refused too.
  while (start <= name.size()) {
    auto slash = name.find('/', start);
    auto segment = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment.empty() || !is_letter(segment.front()) || ++segments > 3) return false;
    for (char c : segment)
      if (!is_letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '+' && c != '-') return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

// Keeps only a pointer to the library's zone, which must outlive this object.
Zone::Zone(const date::time_zone& transitions, std::optional<PosixRule> after_last)
    : transitions_(&transitions), after_last_(std::move(after_last)) {}

std::int32_t Zone::utc_offset_at(std::int64_t unix_seconds) const {
  auto info = transitions_->get_info(date::sys_seconds{std::chrono::seconds{unix_seconds}});
  // The library ends the period after the last transition at the end of its calendar.
  static const date::sys_seconds kNoLaterTransition{date::sys_days{date::year::max() / date::January / 1}};
  // The rule takes over only when the library knows no later change; before that its transitions
  // decide.
  if (after_last_ && info.end >= kNoLaterTransition) return after_last_->utc_offset_at(unix_seconds);
  return static_cast<std::int32_t>(info.offset.count());
}

ZoneLibrary::ZoneLibrary() {
  try {
    // A failure is logged and does not stop construction.
    date::get_tzdb();
  } catch (const std::exception& e) {
    log_failure("time_zones_unavailable", {{"error", e.what()}});
  }
}

std::shared_ptr<const Zone> ZoneLibrary::find(const std::string& name) {
  if (!is_plausible_zone_name(name)) return nullptr;
  // Held while the files are read too, so a first look-up makes other callers wait, and no zone is
  // loaded twice at once.
  std::lock_guard lock(mutex_);
  if (auto it = zones_.find(name); it != zones_.end()) return it->second;
  std::shared_ptr<const Zone> zone;
  try {
    const date::time_zone* transitions = date::locate_zone(name);
    zone = std::make_shared<const Zone>(*transitions, rule_after_last_transition(name));
    zone->utc_offset_at(0);  // reads the zone file now: a damaged one is unknown, not a failure later
  } catch (const std::exception&) {
    zone = nullptr;
  }
  // Misses count towards the limit as well, so made-up names cannot grow the map without end. Once
  // it is full, new names are still looked up, but anew on each call.
  if (zones_.size() < kMaxRemembered) zones_[name] = zone;
  return zone;
}

}  // namespace vorkan::server
