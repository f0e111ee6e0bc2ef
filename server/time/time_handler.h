#pragma once
#include <cstdint>
#include <string>

namespace vorkan::server {

class Router;
class ZoneLibrary;
class WallClock;

// Local date and time as "yyyy-MM-ddTHH:mm:ss.fffffff" (seven fraction digits)
// for an instant in nanoseconds since the epoch and a UTC offset in seconds.
std::string format_local_time(std::int64_t unix_nanoseconds, std::int32_t utc_offset_seconds);

// Adds GET /api/Time/current/zone?timeZone=<IANA name>: the clock's time in
// that zone ("dateTime") and the zone's offset from UTC then
// ("utcOffsetSeconds"), so that two times compare as instants across a
// daylight-saving change; with allow_override the query may name the instant as
// "&at=<unix seconds>".
void add_time_routes(Router& router, ZoneLibrary& zones, const WallClock& clock, bool allow_override);

}  // namespace vorkan::server
