#pragma once
// The time service's clock: invitations are stamped and aged by it. A time is
// the wall clock of the service's zone, "yyyy-MM-ddTHH:mm:ss", counted here in
// seconds since 1970-01-01T00:00:00 of that clock.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/engine.h"

namespace social {

inline constexpr const char* kTimeZone = "Europe/Amsterdam";

// The seconds of "yyyy-MM-ddTHH:mm:ss" (a fraction of a second after it is
// ignored); absent for any other text or an impossible date.
std::optional<std::int64_t> ParseDateTime(const std::string& text);
// "yyyy-MM-ddTHH:mm:ss" of `seconds`.
std::string FormatDateTime(std::int64_t seconds);

// Told on the main thread: the service's current time, or why there is none.
using TimeReply = std::function<void(std::optional<std::int64_t> now, const std::string& error)>;
// Asks the time service for its current time for `owner` (dropped once `owner` is gone).
void RequestServiceTime(engine::Component& owner, TimeReply done);

}  // namespace social
