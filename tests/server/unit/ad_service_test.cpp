// The ad service's pieces: the house creatives' catalog, the counts per
// unit and format, and the served ads that reported events must name.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "server/ads/ad_catalog.h"
#include "server/ads/ad_counts.h"
#include "server/ads/served_ads.h"
#include "tests/support/temp_folder.h"

namespace vorkan::server {
namespace {

// Exercises the catalog loader on a temporary folder, the counters through the JSON and metrics
// text they render, and the record of served ads through the status each reported event earns.
// Unusable input comes back as data, in a problem list, a false result or a refusal. The served-ad
// tests are sequences: one object carries its state from call to call, so an expected status
// depends on the events before it. Expiry is tested with time points passed in, so nothing has to
// sleep.
TEST(AdCatalog, KeepsWellFormedEntriesAndNamesTheOthers) {
  test_support::TempFolder folder;
  // Each unnamed stream is destroyed at the end of its statement, which flushes and closes the
  // file before load() reads it.
  std::ofstream(folder.path() / "fish.png") << "png bytes";
  std::ofstream(folder.path() / "card.json") << "{}";
  std::ofstream(folder.path() / "catalog.json") << R"([
    {"id": "fish", "kind": "image", "file": "fish.png", "duration_seconds": 5},
    {"id": "card", "kind": "animated", "file": "card.json", "duration_seconds": 6},
    {"id": "Bad Id", "kind": "image", "file": "fish.png", "duration_seconds": 5},
    {"id": "video", "kind": "video", "file": "fish.png", "duration_seconds": 5},
    {"id": "forever", "kind": "image", "file": "fish.png", "duration_seconds": 600},
    {"id": "escape", "kind": "image", "file": "../secret", "duration_seconds": 5},
    {"id": "missing", "kind": "image", "file": "none.png", "duration_seconds": 5},
    "not an object"
  ])";
  std::vector<std::string> problems;
  AdCatalog catalog = AdCatalog::load(folder.path(), &problems);
  // Fatal on purpose: find() gives null for an unknown id, and the lines below dereference its
  // result.
  ASSERT_EQ(catalog.creatives().size(), 2u);
  EXPECT_EQ(catalog.find("fish")->content_type, "image/png");
  EXPECT_EQ(catalog.find("fish")->bytes, "png bytes");
  EXPECT_EQ(catalog.find("card")->content_type, "application/json");
  EXPECT_EQ(catalog.find("escape"), nullptr);
  EXPECT_EQ(problems.size(), 5u);
}

TEST(AdCatalog, AFolderWithoutACatalogServesNothing) {
  test_support::TempFolder folder;
  std::vector<std::string> problems;
  EXPECT_TRUE(AdCatalog::load(folder.path(), &problems).creatives().empty());
  // A missing catalog.json is one reported problem and an empty catalog, not an exception.
  EXPECT_EQ(problems.size(), 1u);
}

TEST(AdCounts, CountPerUnitAndFormatWithRewardAmounts) {
  AdCounts counts;
  counts.add("u1", "rewarded", AdCount::Request);
  counts.add("u1", "rewarded", AdCount::Fill);
  // The optional amount adds up apart from the count: rewards of 10 and 2.5 give a count of 2 and
  // a sum of 12.5.
  counts.add("u1", "rewarded", AdCount::Reward, 10);
  counts.add("u1", "rewarded", AdCount::Reward, 2.5);
  counts.add("u1", "interstitial", AdCount::NoFill);
  auto stats = nlohmann::json::parse(counts.render_stats());
  ASSERT_EQ(stats["units"].size(), 2u);
  // The index relies on the rendered order: interstitial comes before rewarded although it was
  // added last.
  const auto& rewarded = stats["units"][1];
  EXPECT_EQ(rewarded["format"], "rewarded");
  EXPECT_EQ(rewarded["request"], 1);
  EXPECT_EQ(rewarded["reward"], 2);
  EXPECT_EQ(rewarded["reward_amount"], 12.5);
  EXPECT_EQ(stats["units"][0]["no_fill"], 1);
  std::string metrics = counts.render_metrics();
  // The newline in the searched text pins the whole value; without it, a count of 25 would match
  // as well.
  EXPECT_NE(metrics.find("vorkan_ads_events_total{unit=\"u1\",format=\"rewarded\",event=\"reward\"} 2\n"),
            std::string::npos);
  EXPECT_NE(metrics.find("vorkan_ads_reward_amount_total{unit=\"u1\",format=\"rewarded\"} 12.5\n"), std::string::npos);
}

TEST(AdCounts, QuotesInAUnitAreEscapedAndUnitsBeyondTheLimitArePooled) {
  AdCounts counts;
  counts.add("a\"b\\c", "banner", AdCount::Request);
  EXPECT_NE(counts.render_metrics().find("unit=\"a\\\"b\\\\c\""), std::string::npos);
  // The unit added above already holds one place, so kMostUnits - 1 of these get their own and the
  // other 11 are pooled.
  for (std::size_t i = 0; i < AdCounts::kMostUnits + 10; ++i) counts.add("unit-" + std::to_string(i), "banner", AdCount::Request);
  auto units = nlohmann::json::parse(counts.render_stats())["units"];
  EXPECT_EQ(units.size(), AdCounts::kMostUnits + 1);
  // Starts false so that a missing "other" entry fails the test just as a wrong count does.
  bool pooled = false;
  for (const auto& u : units)
    if (u["unit"] == "other") pooled = u["request"] == 11;
  EXPECT_TRUE(pooled);
}

TEST(AdCounts, EventNamesMapToTheirCounts) {
  AdCount c;
  for (auto [name, count] : std::vector<std::pair<const char*, AdCount>>{
           {"impression", AdCount::Impression}, {"click", AdCount::Click}, {"close", AdCount::Close},
           {"reward", AdCount::Reward}}) {
    // Fatal because c has no value until a call succeeds, and the next line reads it.
    ASSERT_TRUE(ad_event_count(name, &c)) << name;
    EXPECT_EQ(c, count);
  }
  EXPECT_FALSE(ad_event_count("request", &c)) << "requests are counted by the service, not reported";
  EXPECT_FALSE(ad_event_count("install", &c));
}

// Each event in turn against one ad served as rewarded for unit "u" (paying
// 10) and one interstitial; the status it gets (0: counted).
TEST(ServedAds, OnlyEventsOfServedAdsCountEachKindOnceAndARewardAfterItsImpression) {
  // An hour and 100 ads are far from reached here, so neither expiry nor eviction affects the
  // statuses below.
  ServedAds served(std::chrono::hours(1), 100);
  served.serve("r1", {"u", "rewarded", 10.0});
  served.serve("i1", {"u", "interstitial"});
  // The last field marks an ad that failed to show: its impression and reward are refused, yet its
  // close still counts.
  served.serve("broken", {"u", "rewarded", 10.0, true});
  struct Event {
    const char* what;
    std::string ad, unit, format;
    AdCount event;
    double amount;
    int status;
  };
  // The rows must stay in this order. 404 is an unknown ad, 400 a mismatch with what was served,
  // 409 an event out of turn or repeated. A refusal uses nothing up: r1's reward is refused before
  // the impression and again at 999999, and the reward of 10 is still counted afterwards.
  const Event events[] = {
      {"an ad never served", "forged", "u", "rewarded", AdCount::Reward, 10, 404},
      {"another unit", "r1", "other", "rewarded", AdCount::Impression, 0, 400},
      {"another format", "r1", "u", "interstitial", AdCount::Impression, 0, 400},
      {"a reward before the impression", "r1", "u", "rewarded", AdCount::Reward, 10, 409},
      {"the impression", "r1", "u", "rewarded", AdCount::Impression, 0, 0},
      {"the impression again", "r1", "u", "rewarded", AdCount::Impression, 0, 409},
      {"a reward of another amount", "r1", "u", "rewarded", AdCount::Reward, 999999, 400},
      {"the reward", "r1", "u", "rewarded", AdCount::Reward, 10, 0},
      {"the reward again", "r1", "u", "rewarded", AdCount::Reward, 10, 409},
      {"a click", "r1", "u", "rewarded", AdCount::Click, 0, 0},
      {"the close", "r1", "u", "rewarded", AdCount::Close, 0, 0},
      {"the close again", "r1", "u", "rewarded", AdCount::Close, 0, 409},
      {"an interstitial's impression", "i1", "u", "interstitial", AdCount::Impression, 0, 0},
      {"a reward of an interstitial", "i1", "u", "interstitial", AdCount::Reward, 10, 400},
      {"the impression of an ad that failed to show", "broken", "u", "rewarded", AdCount::Impression, 0, 409},
      {"its reward", "broken", "u", "rewarded", AdCount::Reward, 10, 409},
      {"its close", "broken", "u", "rewarded", AdCount::Close, 0, 0},
  };
  for (const auto& e : events) {
    // An empty result means the event was counted; the table writes that as 0.
    auto refusal = served.take(e.ad, e.unit, e.format, e.event, e.amount);
    EXPECT_EQ(refusal ? refusal->status : 0, e.status) << e.what;
  }
}

TEST(ServedAds, AdsExpireAndTheOldestMakeRoom) {
  const auto start = ServedAds::Clock::time_point{};
  ServedAds served(std::chrono::minutes(10), 2);
  served.serve("a", {"u", "banner"}, start);
  served.serve("b", {"u", "banner"}, start + std::chrono::minutes(1));
  // The limit is two ads, so serving the third pushes out "a", long before its ten minutes are
  // over.
  served.serve("c", {"u", "banner"}, start + std::chrono::minutes(2));
  const auto soon = start + std::chrono::minutes(3);
  // take() returns a refusal, so EXPECT_TRUE here means refused and EXPECT_FALSE means counted.
  EXPECT_TRUE(served.take("a", "u", "banner", AdCount::Impression, 0, soon)) << "the oldest made room";
  EXPECT_FALSE(served.take("b", "u", "banner", AdCount::Impression, 0, soon));
  // "c" was served at minute 2 and is exactly ten minutes old at minute 12: an age equal to the
  // lifetime is already too old.
  const auto late = start + std::chrono::minutes(12);
  EXPECT_TRUE(served.take("c", "u", "banner", AdCount::Click, 0, late)) << "expired";
}

}  // namespace
}  // namespace vorkan::server
