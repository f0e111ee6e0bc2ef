#pragma once
// The time service for game tests: answers every question with `now` (the
// zone's wall clock, in seconds since 1970-01-01T00:00:00 of it) at
// `utc_offset`, or fails while `fail` is set; keeps the zones asked for.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "game/shell/time_service.h"

namespace test_support {

class ScriptedTimeService : public TimeService {
 public:
  explicit ScriptedTimeService(std::int64_t wall_now) : now(wall_now) {}

  std::int64_t now;
  int utc_offset = 0;
  bool fail = false;
  std::vector<std::string> asked;

  tasks::Task<std::string> CurrentTime(const std::string& zone) override {
    asked.push_back(zone);
    if (fail) return tasks::Task<std::string>::FromError("no route to the time service");
    const std::time_t at = now;
    std::tm parts{};
    gmtime_r(&at, &parts);
    char wall[32];
    std::strftime(wall, sizeof wall, "%Y-%m-%dT%H:%M:%S", &parts);
    return tasks::Task<std::string>::FromResult(std::string(R"({"dateTime":")") + wall +
                                                R"(.1234567","timeZone":")" + zone + R"(","utcOffsetSeconds":)" +
                                                std::to_string(utc_offset) + "}");
  }
};

}  // namespace test_support
