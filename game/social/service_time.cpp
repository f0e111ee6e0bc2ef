/*
 * Converts between clock text and seconds, and fetches the service's current reading. A reply goes
 * through ParseDateTime into a ServiceTime, FormatStamp writes such a time into an invitation, and
 * InvitationAge later parses the stamp and compares it with a newer reading. Text that does not
 * parse gives an empty optional instead of 0, so a bad stamp cannot pass for an age of 0.
 */
#include "game/social/service_time.h"

#include <chrono>
#include <cstdio>

#include "game/shell/records.h"
#include "game/shell/time_service.h"
#include "platform/engine/world.h"

namespace social {

std::optional<std::int64_t> ParseDateTime(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  // A %2d field also accepts a single digit, so %n must report exactly 19 characters:
  // 2024-3-05T10:00:00.5 stops at 18 and is refused.
  if (text.size() < 19 || std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
      used != 19)
    return std::nullopt;
  if (text.size() > 19 && text[19] != '.') return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!date.ok() || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return std::nullopt;
  // Whole days plus the time of day: 1970-01-02T01:00:00 gives 86400 + 3600 = 90000.
  return sys_days{date}.time_since_epoch().count() * 86400LL + h * 3600 + mi * 60 + s;
}

std::string FormatDateTime(std::int64_t seconds) {
  using namespace std::chrono;
  // Rounds down for negative seconds too: -1 gives day -1 and in_day 86399, which is
  // 1969-12-31T23:59:59. Plain division would give day 0 and a negative time of day.
  const std::int64_t day_count = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const std::int64_t in_day = seconds - day_count * 86400;
  const year_month_day date{sys_days{days{day_count}}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(in_day / 3600),
                static_cast<int>(in_day / 60 % 60), static_cast<int>(in_day % 60));
  return text;
}

std::string FormatStamp(const ServiceTime& time) {
  // The sign is printed apart from the digits: -5400 gives 5400 here and the text -01:30.
  const std::int32_t magnitude = time.utc_offset < 0 ? -time.utc_offset : time.utc_offset;
  char offset[16];
  std::snprintf(offset, sizeof offset, "%c%02d:%02d", time.utc_offset < 0 ? '-' : '+', magnitude / 3600,
                magnitude / 60 % 60);
  return FormatDateTime(time.wall) + offset;
}

std::optional<std::int64_t> InvitationAge(const std::string& stamp, const ServiceTime& now) {
  constexpr std::size_t kWallLength = 19, kOffsetLength = 6;  // "yyyy-MM-ddTHH:mm:ss", "+HH:MM"
  // Only 19 or 25 characters pass, so the offset's characters at 19 to 24 can be read below
  // without another length check.
  if (stamp.size() != kWallLength && stamp.size() != kWallLength + kOffsetLength) return std::nullopt;
  const std::optional<std::int64_t> wall = ParseDateTime(stamp.substr(0, kWallLength));
  if (!wall) return std::nullopt;
  std::int64_t offset = now.utc_offset;
  if (stamp.size() > kWallLength) {
    auto two_digits = [&stamp](std::size_t at) -> int {
      const char tens = stamp[at], ones = stamp[at + 1];
      if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return -1;
      return (tens - '0') * 10 + (ones - '0');
    };
    const char sign = stamp[kWallLength];
    const int hours = two_digits(kWallLength + 1), minutes = two_digits(kWallLength + 4);
    if ((sign != '+' && sign != '-') || stamp[kWallLength + 3] != ':' || hours < 0 || hours > 18 || minutes < 0 ||
        minutes > 59)
      return std::nullopt;
    offset = (sign == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
  }
  // Both sides are instants: a stamp of 02:59:50+02:00 read at 02:00:10 with offset 3600 is 20
  // seconds old, although the wall clock went back. A stamp ahead of now gives a negative age.
  return now.Instant() - (*wall - offset);
}

void RequestServiceTime(engine::Component& owner, TimeReply done) {
  auto* service = owner.GetWorld().GetServices().Get<TimeService>();
  if (!service) return done(std::nullopt, "no time service");
  // An exception while the request is being started reaches the caller through done, like a failed
  // reply.
  try {
    service->CurrentTime(kTimeZone).ContinueOn(
        owner.GetWorld().MainThread(), owner.Keep([done](const tasks::Task<std::string>& reply) {
          if (!reply.IsCompletedSuccessfully()) return done(std::nullopt, reply.IsFaulted() ? reply.Error() : "canceled");
          std::optional<ApiTime> time = json::ReadOrNone<ApiTime>(reply.Result());
          std::optional<std::int64_t> wall = time ? ParseDateTime(time->dateTime) : std::nullopt;
          if (!wall) return done(std::nullopt, "the time service's reply holds no time");
          done(ServiceTime{*wall, time->utcOffsetSeconds}, "");
        }));
  } catch (const std::exception& e) {
    done(std::nullopt, e.what());
  }
}

}  // namespace social
