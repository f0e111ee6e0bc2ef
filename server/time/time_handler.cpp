/*
 * Answers a request for the current time in a named zone. The handler settles on one instant in
 * nanoseconds, from the clock or the query, looks up the zone's offset for it, and uses that same
 * offset for both the formatted text and the reported number.
 */
#include "server/time/time_handler.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "server/clock/wall_clock.h"
#include "server/http/router.h"
#include "server/time/zone_name.h"

namespace vorkan::server {
namespace {

using namespace std::chrono;

std::optional<std::int64_t> parse_seconds(const std::string& text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "12x" stops early at the x and is refused.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  // Instants that nanoseconds since the epoch can hold.
  if (value < -9000000000LL || value > 9000000000LL) return std::nullopt;
  return value;
}

}  // namespace

std::string format_local_time(std::int64_t unix_nanoseconds, std::int32_t utc_offset_seconds) {
  auto local = sys_time<nanoseconds>(nanoseconds(unix_nanoseconds)) + seconds(utc_offset_seconds);
  // floor rounds down before 1970 too, so the time since midnight is never negative: -1 ns at
  // offset 0 gives 1969-12-31T23:59:59.9999999.
  auto day = floor<days>(local);
  year_month_day ymd{day};
  auto since_midnight = local - day;
  auto h = duration_cast<hours>(since_midnight);
  auto m = duration_cast<minutes>(since_midnight - h);
  auto s = duration_cast<seconds>(since_midnight - h - m);
  // Counts units of 100 ns, which fill the seven digits; the remainder is cut off, not rounded.
  auto ticks = (since_midnight - h - m - s).count() / 100;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%07lld", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(h.count()),
                static_cast<int>(m.count()), static_cast<int>(s.count()), static_cast<long long>(ticks));
  return buf;
}

// The handler keeps references to zones and clock, so both must outlive its use by the router.
void add_time_routes(Router& router, ZoneLibrary& zones, const WallClock& clock, bool allow_override) {
  router.add("GET", "/api/Time/current/zone", [&zones, &clock, allow_override](const Request& request) {
    auto name = query_value(request.query, "timeZone");
    if (!name || name->empty()) return error_response(400, "A time zone must be given.");
    auto zone = zones.find(*name);
    if (!zone) return error_response(400, "The time zone is unknown.");
    std::int64_t now_ns = duration_cast<nanoseconds>(clock.now().time_since_epoch()).count();
    if (allow_override) {
      if (auto at = query_value(request.query, "at")) {
        auto seconds_value = parse_seconds(*at);
        if (!seconds_value) return error_response(400, "The instant is invalid.");
        now_ns = *seconds_value * 1'000'000'000LL;
      }
    }
    // Rounds down where plain division would round towards zero: -1.5 s becomes -2, not -1.
    std::int64_t now_s = now_ns >= 0 ? now_ns / 1'000'000'000LL : -((-now_ns + 999'999'999LL) / 1'000'000'000LL);
    const std::int32_t offset = zone->utc_offset_at(now_s);
    nlohmann::json j = {
        {"dateTime", format_local_time(now_ns, offset)}, {"timeZone", *name}, {"utcOffsetSeconds", offset}};
    return json_response(j.dump());
  });
}

}  // namespace vorkan::server
