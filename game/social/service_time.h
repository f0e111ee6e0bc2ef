#pragma once
// The time service's clock: invitations are stamped and aged by it. A time is
// the wall clock of the service's zone, "yyyy-MM-ddTHH:mm:ss", counted here in
// seconds since 1970-01-01T00:00:00 of that clock, with the zone's UTC offset
// then; ages compare instants, so that a daylight-saving change between the
// stamp and now does not move an invitation by an hour.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/engine.h"

namespace social {

inline constexpr const char* kTimeZone = "Europe/Amsterdam";

// One reading of the service's clock.
struct ServiceTime {
  std::int64_t wall = 0;        // seconds of the zone's wall clock
  std::int32_t utc_offset = 0;  // the zone's offset from UTC then, in seconds
  std::int64_t Instant() const { return wall - utc_offset; }  // seconds since the epoch
  bool operator==(const ServiceTime&) const = default;
};

// The seconds of "yyyy-MM-ddTHH:mm:ss" (a fraction of a second after it is
// ignored); absent for any other text or an impossible date.
std::optional<std::int64_t> ParseDateTime(const std::string& text);
// "yyyy-MM-ddTHH:mm:ss" of `seconds`.
std::string FormatDateTime(std::int64_t seconds);

// An invitation's stamp: "yyyy-MM-ddTHH:mm:ss+HH:MM" (or "-HH:MM"), the wall
// clock and its offset.
std::string FormatStamp(const ServiceTime& time);
// The seconds from `stamp` to `now`; absent when the stamp does not read. A
// stamp without an offset (an older game's) is taken at the offset of `now`.
std::optional<std::int64_t> InvitationAge(const std::string& stamp, const ServiceTime& now);

// Told on the main thread: the service's current time, or why there is none.
using TimeReply = std::function<void(std::optional<ServiceTime> now, const std::string& error)>;
// Asks the time service for its current time for `owner` (dropped once `owner` is gone).
void RequestServiceTime(engine::Component& owner, TimeReply done);

}  // namespace social
