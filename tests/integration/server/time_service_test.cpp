#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "tests/integration/support/server_process.h"
#include "tests/integration/support/http_client.h"

namespace integration_test {
namespace {


// Local time of an instant in a zone by the C library's reading of the system rules.
std::string system_local_time(const char* zone, std::time_t t) {
  // The environment is shared by the whole process, so no other thread may work with local time
  // meanwhile. tzset makes the library take up the change, here and again after TZ is removed.
  setenv("TZ", (std::string(":") + zone).c_str(), 1);
  tzset();
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  unsetenv("TZ");
  tzset();
  // The seven zeros stand for the fraction of a second: 19 characters plus 8 give the 27 of a
  // reply.
  return std::string(buf) + ".0000000";
}

// The zone's offset from UTC at an instant, by the C library.
long system_utc_offset(const char* zone, std::time_t t) {
  setenv("TZ", (std::string(":") + zone).c_str(), 1);
  tzset();
  std::tm tm{};
  localtime_r(&t, &tm);
  unsetenv("TZ");
  tzset();
  return tm.tm_gmtoff;
}

class TimeServiceTest : public ::testing::Test {
 protected:
  TempFolder dir;
  ServerProcess server{{.data = dir.path() / "data", .flags = {"--allow-time-override"}}};
  HttpClient http{server.BaseUrl()};
};

TEST_F(TimeServiceTest, SummerAndWinterFollowTheZoneRules) {
  struct Case {
    const char* zone;
    std::time_t at;
  };
  const Case cases[] = {{"Europe/Amsterdam", 1782043200},  // 21 June 2026, summer time
                        {"Europe/Amsterdam", 1798027866},  // 23 December 2026, winter time
                        {"America/New_York", 1782043200},
                        {"Australia/Sydney", 1782043200},
                        {"Asia/Kolkata", 1798027866},
                        // the last second of winter time and the first of summer time
                        {"Europe/Berlin", 1806195599},
                        {"Europe/Berlin", 1806195600}};
  for (const auto& c : cases) {
    auto reply = http.get(std::string("/api/Time/current/zone?timeZone=") + c.zone + "&at=" + std::to_string(c.at));
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json()["dateTime"], system_local_time(c.zone, c.at)) << c.zone;
    EXPECT_EQ(reply.json()["timeZone"], c.zone);
    EXPECT_EQ(reply.json()["utcOffsetSeconds"], system_utc_offset(c.zone, c.at)) << c.zone << " at " << c.at;
  }
  EXPECT_EQ(http.get("/api/Time/current/zone?timeZone=Europe/Amsterdam&at=1782043200").json()["dateTime"],
            "2026-06-21T14:00:00.0000000");
  EXPECT_EQ(http.get("/api/Time/current/zone?timeZone=Europe/Amsterdam&at=1798027866").json()["dateTime"],
            "2026-12-23T13:11:06.0000000");
}

TEST_F(TimeServiceTest, CurrentTimeIsNearTheSystemClock) {
  // The precise clock the server reads: time() may read a coarser one that
  // lags it by a tick, which puts "after" behind the server near a full second.
  auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
  auto before = now();
  auto reply = http.get("/api/Time/current/zone?timeZone=Europe/Amsterdam");
  auto after = now();
  ASSERT_EQ(reply.status, 200);
  std::string text = reply.json()["dateTime"];
  ASSERT_EQ(text.size(), 27u) << text;
  // Cut to whole seconds, the texts have a fixed width with the largest unit first, so comparing
  // them as strings compares the times.
  auto low = system_local_time("Europe/Amsterdam", before).substr(0, 19);
  auto high = system_local_time("Europe/Amsterdam", after).substr(0, 19);
  EXPECT_GE(text.substr(0, 19), low);
  EXPECT_LE(text.substr(0, 19), high);
}

TEST_F(TimeServiceTest, UnknownOrEscapingZonesAreRefused) {
  // The escaped names decode to paths with slashes, "Europe" is a folder of zones, and zone.tab is
  // a table that lies among the zone files without being one.
  for (const char* zone : {"Europe/Nowhere", "..%2F..%2Fetc%2Fpasswd", "%2Fetc%2Fpasswd", "Europe", "", "zone.tab"}) {
    auto reply = http.get(std::string("/api/Time/current/zone?timeZone=") + zone);
    EXPECT_EQ(reply.status, 400) << zone;
    EXPECT_FALSE(reply.error_message().empty());
  }
  EXPECT_EQ(http.get("/api/Time/current/zone").status, 400);
  EXPECT_EQ(http.get("/api/Time/current/zone?timeZone=UTC&at=soon").status, 400);
}

TEST(TimeService, InstantOverrideIsIgnoredWithoutItsFlag) {
  TempFolder dir;
  ServerProcess server({.data = dir.path() / "data"});
  HttpClient http(server.BaseUrl());
  // Instant 0 falls in 1970, so another year shows that the clock was used. The parameter is
  // ignored rather than refused, hence the 200.
  auto reply = http.get("/api/Time/current/zone?timeZone=UTC&at=0");
  ASSERT_EQ(reply.status, 200);
  EXPECT_NE(std::string(reply.json()["dateTime"]).substr(0, 4), "1970");
}

}  // namespace
}  // namespace integration_test
