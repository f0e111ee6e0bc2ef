// Ad services that cannot serve: down, answering with something that is not
// JSON, or with a creative that does not decode; and a request of a format
// the service does not know. Each gives a status line, grants nothing and
// asks again only after a pause.

#include <gtest/gtest.h>

#include <fstream>

#include "game/ads/Rewarded.h"
#include "game/run/CharacterScript.h"
#include "tests/game/ads/ad_rig.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tiny_http_server.h"

namespace ads_test {
namespace {

// A loopback address where nothing listens.
std::string ClosedPortUrl() {
  test_support::TinyHttpServer probe;
  return probe.BaseUrl();  // closed once the probe ends
}

// A creatives folder whose one creative is not an image.
struct BrokenCreatives {
  BrokenCreatives() {
    std::ofstream(folder.path() / "catalog.json")
        << R"([{"id":"broken","kind":"image","file":"broken.png","duration_seconds":5}])";
    std::ofstream(folder.path() / "broken.png") << "these bytes are no PNG";
  }
  test_support::TempFolder folder;
};

struct BadServiceCase {
  const char* name;
  std::function<std::string()> base_url;
  const char* interstitial_error;  // what the failed load's line starts with
};

class BadService : public ::testing::TestWithParam<BadServiceCase> {};

TEST_P(BadService, GivesAStatusLineNoGrantAndNoHotLoop) {
  AdRig rig(GetParam().base_url());
  rig.AddController();
  auto boat = rig.world.Find("Character").AddComponent<CharacterScript>();
  auto rewarded = rig.world.CreateObject("Rewarded").AddComponent<Rewarded>([&](Rewarded& r) {
    r.OP = rig.op;
    r.Ch_cs = boat;
  });
  ASSERT_TRUE(rig.AwaitLine("Reward ad failed to load."));
  rig.Await([&] { return rig.world.GetTime().time > 10; }, 15);

  auto failed = rig.Lines("Interstitial ad failed to load with error: ");
  ASSERT_FALSE(failed.empty());
  EXPECT_EQ(failed.front().rfind(std::string("Interstitial ad failed to load with error: ") +
                                     GetParam().interstitial_error,
                                 0),
            0u)
      << failed.front();
  EXPECT_LE(rig.admob->interstitial_requests, 6) << "requests in 10 s of game time";
  EXPECT_FALSE(rig.op->Ad_interstitial_Ready);
  EXPECT_FALSE(rig.op->Ad_rewoarded_Ready);

  rig.admob->ShowRewardedAd();
  rewarded->ShowRewarded(3);
  rig.Frames(0.5);
  EXPECT_FALSE(rig.screen->Showing());
  EXPECT_EQ(rig.Lines("Reward ad failed to show"), std::vector<std::string>{
                                                       "Reward ad failed to show with error: The ad has not loaded."});
  EXPECT_FALSE(boat->Continue);
  EXPECT_EQ(std::count(rig.events.begin(), rig.events.end(), "OnUserEarnedRewardEvent"), 0);
}

test_support::TinyHttpServer& NotJsonServer() {
  static test_support::TinyHttpServer server(0, 200, "<html>this is not JSON</html>");
  return server;
}

BrokenCreatives& Broken() {
  static BrokenCreatives broken;
  return broken;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadService,
    ::testing::Values(BadServiceCase{"ServiceDown", ClosedPortUrl, "could not reach"},
                      BadServiceCase{"NotJson",
                                     [] { return NotJsonServer().BaseUrl(); },
                                     "the ad service's reply is not JSON"},
                      BadServiceCase{"CreativeDoesNotDecode",
                                     [] {
                                       return AdServer({"--ads-fill", "1", "--threads", "2", "--ads-creatives",
                                                        Broken().folder.path().string()})
                                           .BaseUrl();
                                     },
                                     "the creative broken does not decode"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdService, RefusesAFormatItDoesNotKnow) {
  auto& server = AdServer(kFill);
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  auto http = std::make_shared<cloud::CurlHttpClient>();
  ads::HttpAdService service(http, server.BaseUrl());
  auto reply = service.Request({"popup", "unit-1", {}, "USER_ID"});
  ASSERT_TRUE(reply.Wait(std::chrono::seconds(10)));
  EXPECT_TRUE(reply.IsFaulted());
  EXPECT_EQ(reply.Error(), "Unknown ad format.");
  http->Shutdown();
}

}  // namespace
}  // namespace ads_test
