#include "game/social/service_time.h"

#include <chrono>
#include <cstdio>

#include "game/shell/records.h"
#include "game/shell/time_service.h"
#include "platform/engine/world.h"

namespace social {

std::optional<std::int64_t> ParseDateTime(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  if (text.size() < 19 || std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
      used != 19)
    return std::nullopt;
  if (text.size() > 19 && text[19] != '.') return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!date.ok() || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return std::nullopt;
  return sys_days{date}.time_since_epoch().count() * 86400LL + h * 3600 + mi * 60 + s;
}

std::string FormatDateTime(std::int64_t seconds) {
  using namespace std::chrono;
  const std::int64_t day_count = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const std::int64_t in_day = seconds - day_count * 86400;
  const year_month_day date{sys_days{days{day_count}}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(in_day / 3600),
                static_cast<int>(in_day / 60 % 60), static_cast<int>(in_day % 60));
  return text;
}

void RequestServiceTime(engine::Component& owner, TimeReply done) {
  auto* service = owner.GetWorld().GetServices().Get<TimeService>();
  if (!service) return done(std::nullopt, "no time service");
  try {
    service->CurrentTime(kTimeZone).ContinueOn(
        owner.GetWorld().MainThread(), owner.Keep([done](const tasks::Task<std::string>& reply) {
          if (!reply.IsCompletedSuccessfully()) return done(std::nullopt, reply.IsFaulted() ? reply.Error() : "canceled");
          std::optional<ApiTime> time = json::ReadOrNone<ApiTime>(reply.Result());
          std::optional<std::int64_t> now = time ? ParseDateTime(time->dateTime) : std::nullopt;
          if (!now) return done(std::nullopt, "the time service's reply holds no time");
          done(now, "");
        }));
  } catch (const std::exception& e) {
    done(std::nullopt, e.what());
  }
}

}  // namespace social
