/*
 * Checks zone offsets in seconds east of UTC, from zone files through ZoneLibrary and from rule
 * strings through PosixRule, then zone name checks and the writing of local times. The widest test
 * compares each sampled offset with the C library's answer. That reference works by switching the
 * process's TZ variable and putting it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "server/time/posix_rule.h"
#include "server/time/time_handler.h"
#include "server/time/zone_name.h"

namespace vorkan::server {
namespace {

// The C library's answer for a zone, as the independent reference.
long system_offset(const std::string& zone, std::int64_t t) {
  // Copied into a string because the setenv below may invalidate the pointer getenv returned.
  std::string old = std::getenv("TZ") ? std::getenv("TZ") : "";
  setenv("TZ", (":" + zone).c_str(), 1);
  // localtime_r need not reread TZ by itself, so tzset must follow each change. TZ belongs to the
  // whole process: no other thread may use local time meanwhile.
  tzset();
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  if (old.empty()) unsetenv("TZ");
  else setenv("TZ", old.c_str(), 1);
  tzset();
  return tm.tm_gmtoff;
}

TEST(Zone, AgreesWithTheSystemRulesAcrossZonesAndYears) {
  ZoneLibrary zones;
  const char* names[] = {"Europe/Amsterdam", "America/New_York", "Australia/Sydney", "Asia/Kolkata",
                         "America/Sao_Paulo", "Pacific/Chatham", "Asia/Tehran", "UTC", "Etc/GMT+5",
                         "America/Argentina/Buenos_Aires", "Africa/Casablanca"};
  // 97 hours is four days and one hour, so each sample falls an hour later in the day and 24 steps
  // visit every hour. The end, 4102444800, is 1 January 2100.
  for (const char* name : names) {
    auto zone = zones.find(name);
    ASSERT_TRUE(zone) << name;
    // Every 97 hours from 1970 to 2100, past the last stored transition.
    for (std::int64_t t = 0; t < 4102444800LL; t += 97 * 3600)
      ASSERT_EQ(zone->utc_offset_at(t), system_offset(name, t)) << name << " at " << t;
  }
}

TEST(Zone, AmsterdamSummerAndWinter) {
  ZoneLibrary zones;
  auto zone = zones.find("Europe/Amsterdam");
  ASSERT_TRUE(zone);
  EXPECT_EQ(zone->utc_offset_at(1782000000), 7200);  // June 2026
  EXPECT_EQ(zone->utc_offset_at(1797984000), 3600);  // December 2026
}

TEST(Zone, AfterTheLastStoredTransitionTheZoneFilesRuleHolds) {
  ZoneLibrary zones;
  auto amsterdam = zones.find("Europe/Amsterdam");
  ASSERT_TRUE(amsterdam);
  EXPECT_EQ(amsterdam->utc_offset_at(4087000000), 7200);  // July 2099: summer time still
  EXPECT_EQ(amsterdam->utc_offset_at(4101580800), 3600);  // December 2099
}

TEST(PosixRule, SouthernAndFractionalRules) {
  // POSIX offsets count west as positive, so -10 means UTC+10. Summer time starts in October and
  // ends in April, so it spans the new year and January gives 11 hours.
  auto sydney = PosixRule::parse("AEST-10AEDT,M10.1.0,M4.1.0/3");
  ASSERT_TRUE(sydney);
  EXPECT_EQ(sydney->utc_offset_at(1767225600), 11 * 3600);  // 1 January 2026
  EXPECT_EQ(sydney->utc_offset_at(1782000000), 10 * 3600);  // June 2026
  auto tehran = PosixRule::parse("<+0330>-3:30");
  ASSERT_TRUE(tehran);
  EXPECT_EQ(tehran->utc_offset_at(0), 3 * 3600 + 1800);
  auto west = PosixRule::parse("<-03>3");
  ASSERT_TRUE(west);
  EXPECT_EQ(west->utc_offset_at(0), -3 * 3600);
  // Among these are a two-letter name, a missing offset, a switch without its weekday, month 13, a
  // single switch, trailing text and an unclosed bracket.
  for (const char* bad : {"", "CE", "CET", "CET-1CEST,M3.5", "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.5.0",
                          "CET-1CEST,M3.5.0,M10.5.0/3x", "<+03"})
    EXPECT_FALSE(PosixRule::parse(bad)) << bad;
}

TEST(PosixRule, EuropeanRuleSwitchesAtOneUtc) {
  // Week 5 means the last Sunday. The first switch defaults to 02:00 at UTC+1, the second is 03:00
  // at UTC+2: both are 01:00 UTC.
  auto cet = PosixRule::parse("CET-1CEST,M3.5.0,M10.5.0/3");
  ASSERT_TRUE(cet);
  // 29 March 2026 01:00 UTC is the switch to summer time, 25 October 2026 01:00 UTC back.
  EXPECT_EQ(cet->utc_offset_at(1774746000 - 1), 3600);
  EXPECT_EQ(cet->utc_offset_at(1774746000), 7200);
  EXPECT_EQ(cet->utc_offset_at(1792890000 - 1), 7200);
  EXPECT_EQ(cet->utc_offset_at(1792890000), 3600);
}

TEST(ZoneName, RefusesAnythingThatCouldLeaveTheFolder) {
  for (const char* good : {"Europe/Amsterdam", "UTC", "Etc/GMT+5", "Etc/GMT-14", "America/Argentina/Buenos_Aires"})
    EXPECT_TRUE(is_plausible_zone_name(good)) << good;
  for (const char* bad : {"", "../etc/passwd", "/etc/passwd", "Europe/../../etc/passwd", "Europe//Amsterdam",
                          "Europe/", ".hidden", "zone.tab", "a/b/c/d", "Europe/Amster dam", "Europe\\Amsterdam",
                          "-rf", "Europe/%41"})
    EXPECT_FALSE(is_plausible_zone_name(bad)) << bad;
  // A well-formed name is not enough: find must also come back empty when no zone can be read
  // under it.
  ZoneLibrary zones;
  EXPECT_FALSE(zones.find("Europe/Nowhere"));
  EXPECT_FALSE(zones.find("leapseconds"));  // a file there, but not a zone
  EXPECT_FALSE(zones.find("Europe"));       // a folder
}

TEST(FormatLocalTime, WritesSevenFractionDigitsAndCrossesDays) {
  EXPECT_EQ(format_local_time(1798027866123456789LL, 3600), "2026-12-23T13:11:06.1234567");
  EXPECT_EQ(format_local_time(0, -3600), "1969-12-31T23:00:00.0000000");
  // Digits past the seventh are cut, since rounding up would carry into the next day.
  EXPECT_EQ(format_local_time(86399LL * 1000000000LL + 999999999LL, 0), "1970-01-01T23:59:59.9999999");
}

}  // namespace
}  // namespace vorkan::server
