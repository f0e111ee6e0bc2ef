// The first network's controller against our ad service on loopback: per
// format the status lines and events of a fill watched to the end and of one
// closed early, no-fill with its retries, a slow fill, a showing that fails,
// the interstitial that is not ready, and the app-open ad's expiry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/game/ads/ad_rig.h"
#include "tests/support/log_recorder.h"

namespace ads_test {
namespace {

using Lines = std::vector<std::string>;

// One ad format as data: how to request and show it, and what must be reported when it is watched
// to the end and when it is closed early. A new format needs an entry in FormatCases, and events
// of its own need a branch in EventsOf too.
struct FormatCase {
  const char* name;
  const char* part;    // the format's status lines contain this
  // Needed because the names overlap: "Interstitial" also occurs in the lines of the rewarded
  // interstitial, and so does "Reward". The formats with nothing to exclude use a character that
  // none of their lines contains.
  const char* unless;  // ... and not this
  std::function<void(AdRig&)> request;  // null: start-up requests it
  const char* loaded;                   // its loaded line
  std::function<void(AdRig&)> show;
  // For the two rewarded formats these differ by one line, the reward of 10, which is absent after
  // an early close. For the interstitial and the app-open ad the two lists are the same.
  Lines watched, closed_early;
  std::vector<std::string> watched_events;
};

std::vector<FormatCase> FormatCases() {
  return {
      {"Interstitial", "Interstitial", "Rewarded Interstitial", nullptr, "Interstitial ad loaded.",
       [](AdRig& r) { r.admob->ShowInterstitialAd(); },
       {"Requesting Interstitial ad.", "Interstitial ad loaded.", "Interstitial ad opening.",
        "Interstitial ad recorded an impression.", "Interstitial ad received a paid event. (currency: USD, value: 3000",
        "Interstitial ad closed."},
       {"Requesting Interstitial ad.", "Interstitial ad loaded.", "Interstitial ad opening.",
        "Interstitial ad recorded an impression.", "Interstitial ad received a paid event. (currency: USD, value: 3000",
        "Interstitial ad closed."},
       {"OnAdinterstitialAdLoadedEvent", "OnAdinterstitialOpinning", "OnAdinterstitialAdClosedEvent"}},
      {"Rewarded", "Reward", "Interstitial", nullptr, "Reward ad loaded.", [](AdRig& r) { r.admob->ShowRewardedAd(); },
       {"Requesting Rewarded ad.", "Reward ad loaded.", "Reward ad opening.", "Reward ad recorded an impression.",
        "Rewarded ad received a paid event. (currency: USD, value: 8000", "User earned Reward ad reward: 10",
        "Reward ad closed."},
       {"Requesting Rewarded ad.", "Reward ad loaded.", "Reward ad opening.", "Reward ad recorded an impression.",
        "Rewarded ad received a paid event. (currency: USD, value: 8000", "Reward ad closed."},
       {"OnAdRewordedLoadedEvent", "AdRewordedOpinning", "OnAdRewordedIsShowedEvent", "OnUserEarnedRewardEvent",
        "OnAdClosedEvent"}},
      {"RewardedInterstitial", "Rewarded Interstitial", "\x01",
       [](AdRig& r) { r.admob->RequestAndLoadRewardedInterstitialAd(); }, "Rewarded Interstitial ad loaded.",
       [](AdRig& r) { r.admob->ShowRewardedInterstitialAd(); },
       {"Requesting Rewarded Interstitial ad.", "Rewarded Interstitial ad loaded.", "Rewarded Interstitial ad presented.",
        "Rewarded Interstitial ad recorded an impression.",
        "Rewarded Interstitial ad received a paid event. (currency: USD, value: 6000",
        "Rewarded Interstitial ad Rewarded : 10", "Rewarded Interstitial ad dismissed."},
       {"Requesting Rewarded Interstitial ad.", "Rewarded Interstitial ad loaded.", "Rewarded Interstitial ad presented.",
        "Rewarded Interstitial ad recorded an impression.",
        "Rewarded Interstitial ad received a paid event. (currency: USD, value: 6000",
        "Rewarded Interstitial ad dismissed."},
       {}},
      {"AppOpen", "App Open", "\x01", [](AdRig& r) { r.admob->RequestAndLoadAppOpenAd(); },
       "App Open ad loaded. Please background the app and return.",
       [](AdRig& r) { r.client->SetAppState(ads::AppState::Foreground); },
       {"Requesting App Open ad.", "App Open ad loaded. Please background the app and return.", "App Open ad opened.",
        "App Open ad recorded an impression.", "App Open ad received a paid event. (currency: USD, value: 2500",
        "App Open ad dismissed."},
       {"Requesting App Open ad.", "App Open ad loaded. Please background the app and return.", "App Open ad opened.",
        "App Open ad recorded an impression.", "App Open ad received a paid event. (currency: USD, value: 2500",
        "App Open ad dismissed."},
       {}},
  };
}

// Events of the format's own kind (the other format loaded at start-up raises its own).
std::vector<std::string> EventsOf(const AdRig& rig, const FormatCase& c) {
  // Sorts by the spelling of the event names. Most rewarded events contain "Reword", but
  // "OnUserEarnedRewardEvent" and "OnAdClosedEvent" do not and are matched in full. The full match
  // also keeps "OnAdinterstitialAdClosedEvent" apart, which counts as interstitial.
  std::vector<std::string> out;
  for (const auto& e : rig.events) {
    bool interstitial = e.find("interstitial") != std::string::npos;
    bool rewarded = e.find("Reword") != std::string::npos || e == "OnUserEarnedRewardEvent" || e == "OnAdClosedEvent";
    // The other two formats match neither branch and get an empty list, as their cases expect. The
    // name is a char pointer, so it is turned into a string to compare the text and not the
    // address.
    if ((std::string(c.name) == "Interstitial" && interstitial) || (std::string(c.name) == "Rewarded" && rewarded))
      out.push_back(e);
  }
  return out;
}

class FormatTest : public ::testing::TestWithParam<FormatCase> {
 protected:
  // The checks are here and not in a constructor because a fatal ASSERT returns from its function,
  // which a constructor does not allow.
  void SetUp() override {
    ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
    rig.AddController();
    if (GetParam().request) {
      // The rewarded ad is the last one requested at start-up. Waiting for it keeps the start-up
      // loads from mixing with the request made here.
      ASSERT_TRUE(rig.AwaitLine("Reward ad loaded."));  // start-up's loads first
      GetParam().request(rig);
    }
    ASSERT_TRUE(rig.AwaitLine(GetParam().loaded));
  }
  // Must stay above rig, whose initialiser uses the server's address; members are initialised in
  // the order of their declaration.
  integration_test::ServerProcess& server = AdServer(kFill);
  AdRig rig{server.BaseUrl()};
};

TEST_P(FormatTest, AFillWatchedToTheEnd) {
  const FormatCase& c = GetParam();
  c.show(rig);
  ASSERT_TRUE(rig.Await([&] { return rig.screen->Showing(); }, 2));
  EXPECT_EQ(rig.world.TimeScale(), 0) << "the game stands still under the ad";
  // Long enough for the ad to run out and close by itself, after which game time must move again.
  rig.Frames(8);
  EXPECT_FALSE(rig.screen->Showing());
  EXPECT_EQ(rig.world.TimeScale(), 1);
  // The lists are compared in full, so an extra, repeated or misplaced status line fails as well.
  EXPECT_EQ(rig.Lines(c.part, c.unless), c.watched);
  EXPECT_EQ(EventsOf(rig, c), c.watched_events);
}

TEST_P(FormatTest, AFillClosedBeforeItsEnd) {
  const FormatCase& c = GetParam();
  c.show(rig);
  ASSERT_TRUE(rig.Await([&] { return rig.screen->Showing(); }, 2));
  // Lets the ad run for a moment, still short of its end, so that the tap closes it before a
  // reward is due.
  rig.Frames(1);
  rig.world.GetInput().Tap(rig.screen->Object().Child(ads::kAdOverlay).Child(ads::kAdClose));
  rig.Frames(0.5);
  EXPECT_FALSE(rig.screen->Showing());
  EXPECT_EQ(rig.Lines(c.part, c.unless), c.closed_early);
  // The rewarded interstitial reports its reward as a status line and has no events in its case,
  // so for that format the comparison above is the real check.
  for (const auto& e : rig.events) EXPECT_NE(e, "OnUserEarnedRewardEvent");
}

// The name becomes part of the test's name, where GoogleTest allows no spaces; hence
// "RewardedInterstitial" as one word.
INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, ::testing::ValuesIn(FormatCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdController, TheStatusTextStartsWithTheInitialisationWithoutALineBreak) {
  auto& server = AdServer(kFill);
  AdRig rig(server.BaseUrl());
  rig.AddController();
  ASSERT_TRUE(rig.AwaitLine("Interstitial ad loaded."));
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // that the text begins with these lines and has no line break in front.
  EXPECT_EQ(rig.StatusText().rfind("Initialization complete.\nRequesting Interstitial ad.\nRequesting Rewarded ad.\n", 0),
            0u)
      << rig.StatusText();
  EXPECT_TRUE(rig.op->Ad_interstitial_Ready);
  ASSERT_TRUE(rig.AwaitLine("Reward ad loaded."));
  EXPECT_TRUE(rig.op->Ad_rewoarded_Ready);
}

TEST(AdController, AnInterstitialThatIsNotReadyRaisesItsClosedEventAtOnce) {
  auto& server = AdServer(kSlowFill);
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  AdRig rig(server.BaseUrl());
  rig.AddController();
  // Asked for and not yet answered.
  ASSERT_TRUE(rig.Await([&] { return !rig.requests->asked["interstitial"].empty(); }));
  // The test makes sense only while the answer is outstanding; if the ad were ready, the next call
  // would show it.
  ASSERT_FALSE(rig.op->Ad_interstitial_Ready);
  rig.admob->ShowInterstitialAd();
  // The event must come within the call, before a frame has run, so that game code waiting for the
  // ad to close can go on. The status line is given a few frames to appear.
  EXPECT_EQ(rig.events, std::vector<std::string>{"OnAdinterstitialAdClosedEvent"});
  rig.Frames(0.1);
  EXPECT_EQ(rig.Lines("not ready"), Lines{"Interstitial ad is not ready yet."});
}

TEST(AdController, NoFillRetriesTheInterstitialAtOnceThenBacksOffToAMinute) {
  auto& server = AdServer(kNoFill);
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  AdRig rig(server.BaseUrl());
  rig.AddController();
  // Set by hand, since no ad will ever fill here. The check at the end shows that a failed load
  // does not reset it.
  rig.op->Ad_rewoarded_Ready = true;
  std::vector<double> asked;  // game time of each interstitial request
  int seen = 0;
  rig.Await(
      [&] {
        // A loop and not a single test, so that several requests made in the same step are all
        // recorded, with the same time.
        for (; seen < rig.admob->interstitial_requests; ++seen) asked.push_back(rig.world.GetTime().time);
        return rig.world.GetTime().time > 40;
      },
      30);
  // The first retry comes at once, then the pauses are 1, 2, 4, 8 and 16 seconds, which puts the
  // seventh request about 31 seconds in. The next pause of 32 would end near 63, past the 40
  // seconds watched.
  ASSERT_GE(asked.size(), 6u);
  EXPECT_LE(asked.size(), 7u) << "no request without a pause after the first retry";
  EXPECT_LT(asked[1] - asked[0], 0.5) << "the first retry goes at once";
  for (std::size_t i = 2; i < asked.size(); ++i) {
    // Entry 2 follows a pause of 2^0 = 1 second, entry 3 one of 2 and entry 6 one of 16. The cap
    // of 60 would first apply to entry 8, where doubling gives 64.
    double expected = std::min(60.0, std::ldexp(1.0, static_cast<int>(i) - 2));
    EXPECT_NEAR(asked[i] - asked[i - 1], expected, 0.5) << "retry " << i;
  }
  EXPECT_EQ(rig.Lines("Interstitial ad failed").front(), "Interstitial ad failed to load with error: No ad to show.");
  EXPECT_FALSE(rig.op->Ad_interstitial_Ready);
  EXPECT_EQ(rig.Lines("Reward ad failed"), Lines{"Reward ad failed to load."});
  EXPECT_TRUE(rig.op->Ad_rewoarded_Ready) << "a failed rewarded load leaves the flag as it was";
  // One failure event in the whole run: unlike the interstitial, a rewarded load that fails is not
  // tried again.
  EXPECT_EQ(std::count(rig.events.begin(), rig.events.end(), "OnAdRewordedFiledEvent"), 1);
}

// An ad service whose interstitial requests are answered from a script:
// each entry fills (true) or not (false); after the script, none fill.
class ScriptedFills final : public ads::AdService {
 public:
  explicit ScriptedFills(std::vector<bool> fills) : fills_(std::move(fills)) {}
  tasks::Task<ads::AdFill> Request(const ads::AdRequest& request) override {
    ads::AdFill fill;
    // The size is checked before the script is read, so requests past its end count as unfilled
    // and do not read out of range. Other formats fill regardless of the script.
    bool fills = request.format != "interstitial" || (next_ < fills_.size() && fills_[next_]);
    // Advances for interstitials alone, so the rewarded request at start-up does not use up an
    // entry of the script.
    if (request.format == "interstitial") ++next_;
    if (!fills) {
      fill.no_fill_reason = "No ad to show.";
      return tasks::Task<ads::AdFill>::FromResult(fill);
    }
    fill.filled = true;
    fill.ad_id = "ad-" + std::to_string(next_);
    fill.creative = "card";
    fill.kind = "animated";
    // Short on purpose: the test that shows this ad runs 1.5 seconds and relies on it being over
    // by then.
    fill.duration_seconds = 1;
    return tasks::Task<ads::AdFill>::FromResult(fill);
  }
  tasks::Task<tasks::Unit> Report(const ads::AdEventReport&) override { return tasks::Task<tasks::Unit>::FromResult({}); }
  tasks::Task<std::string> Creative(const std::string&) override {
    return tasks::Task<std::string>::FromResult(R"({"frames":[{"title":"t","text":"x"}]})");
  }

 private:
  std::vector<bool> fills_;
  std::size_t next_ = 0;
};

TEST(AdController, AFillStartsTheInterstitialBackoffOver) {
  // Three failures, a fill, then failures again.
  AdRig rig(std::make_shared<ScriptedFills>(std::vector<bool>{false, false, false, true}));
  rig.AddController();
  std::vector<double> asked;
  int seen = 0;
  auto watch = [&] {
    for (; seen < rig.admob->interstitial_requests; ++seen) asked.push_back(rig.world.GetTime().time);
  };
  // The pauses before the fourth request add up to 0 + 1 + 2 = 3 seconds, so the limit leaves room
  // and still ends the loop if the fill never comes.
  for (int frame = 0; frame < 60 * 5 && !rig.op->Ad_interstitial_Ready; ++frame) {
    rig.world.Step(AdRig::kFrame);
    watch();
  }
  ASSERT_TRUE(rig.op->Ad_interstitial_Ready);
  ASSERT_EQ(asked.size(), 4u);  // at once, at once, 1 s later, 2 s later
  EXPECT_NEAR(asked[3] - asked[2], 2, 0.1);
  // The ad is shown; the next request fails and is retried at once again.
  rig.admob->ShowInterstitialAd();
  rig.Frames(1.5);
  rig.admob->RequestAndLoadInterstitialAd();
  // Half a second at 60 frames a second. Without the reset the next pause would be 4 seconds, no
  // sixth request would fall into this window and the size check below would fail.
  for (int frame = 0; frame < 30; ++frame) {
    rig.world.Step(AdRig::kFrame);
    watch();
  }
  ASSERT_GE(asked.size(), 6u);
  EXPECT_LT(asked[5] - asked[4], 0.2) << "after a fill the first retry goes at once";
}

TEST(AdController, ASlowFillIsReadyOnlyOnceTheServiceAnswers) {
  auto& server = AdServer(kSlowFill);
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  AdRig rig(server.BaseUrl());
  rig.AddController();
  // Measured on the real clock because the server delays its answer in real time, which game time
  // does not reflect.
  auto start = std::chrono::steady_clock::now();
  // The condition never holds, so this simply keeps the rig running for the full limit while the
  // answer is still on its way.
  rig.Await([] { return false; }, 0.2);
  EXPECT_FALSE(rig.op->Ad_interstitial_Ready);
  ASSERT_TRUE(rig.Await([&] { return rig.op->Ad_interstitial_Ready; }, 5));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));
}

struct ShowFailureCase {
  const char* name;
  std::function<void(AdRig&)> show;
  const char* part;
  // The first entry is the failure line, which the test searches for; the others must follow it
  // directly. After a failed interstitial that includes the request for the next one.
  Lines after;  // the format's status lines from the failure on
  const char* event;  // raised on the failure ("" for none)
};

class ShowFailure : public ::testing::TestWithParam<ShowFailureCase> {};

TEST_P(ShowFailure, IsReportedWithoutAReward) {
  auto& server = AdServer(kFailShow);
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  AdRig rig(server.BaseUrl());
  rig.AddController();
  ASSERT_TRUE(rig.Await([&] { return rig.op->Ad_interstitial_Ready && rig.op->Ad_rewoarded_Ready; }));
  // Drops the events raised by the start-up loads, so the counts below cover the showing alone.
  rig.events.clear();
  GetParam().show(rig);
  rig.Frames(0.1);
  EXPECT_FALSE(rig.screen->Showing());
  Lines lines = rig.Lines(GetParam().part, "Rewarded Interstitial");
  const Lines& after = GetParam().after;
  auto at = std::find(lines.begin(), lines.end(), after.front());
  ASSERT_NE(at, lines.end()) << rig.StatusText();
  // Makes sure enough lines follow the failure before a range of that length is copied, which
  // would otherwise run past the end.
  ASSERT_GE(lines.end() - at, static_cast<long>(after.size()));
  EXPECT_EQ(Lines(at, at + static_cast<long>(after.size())), after);
  for (const char* never : {"OnUserEarnedRewardEvent", "OnAdinterstitialOpinning", "AdRewordedOpinning"})
    EXPECT_EQ(std::count(rig.events.begin(), rig.events.end(), never), 0) << never;
  // The first character of an empty text is the terminating zero, so a case without an event skips
  // this check.
  if (*GetParam().event) {
    EXPECT_EQ(std::count(rig.events.begin(), rig.events.end(), GetParam().event), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ShowFailure,
    ::testing::Values(
        ShowFailureCase{"Interstitial", [](AdRig& r) { r.admob->ShowInterstitialAd(); }, "Interstitial",
                        {"Interstitial ad failed to show.", "Requesting Interstitial ad."}, ""},
        ShowFailureCase{"Rewarded", [](AdRig& r) { r.admob->ShowRewardedAd(); }, "Reward",
                        {"Reward ad failed to show with error: The ad could not be shown."}, "OnAdRewordedFiledEvent"}),
    [](const auto& info) { return std::string(info.param.name); });

class AppOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
    rig.AddController();
    ASSERT_TRUE(rig.AwaitLine("Requesting Rewarded ad."));  // after the initialisation
    rig.admob->RequestAndLoadAppOpenAd();
    ASSERT_TRUE(rig.AwaitLine("App Open ad loaded. Please background the app and return."));
  }
  // Sends the app away and back, since the return to the foreground is what shows a loaded
  // app-open ad. The short run afterwards lets it appear.
  void ComeBack() {
    rig.client->SetAppState(ads::AppState::Background);
    rig.client->SetAppState(ads::AppState::Foreground);
    rig.Frames(0.1);
  }
  integration_test::ServerProcess& server = AdServer(kFill);
  AdRig rig{server.BaseUrl()};
};

TEST_F(AppOpen, IsShownWithinFourHoursOfItsLoad) {
  // The rig's clock is moved by hand, so the age of the ad becomes 3:59:59 without waiting. The
  // test after this one uses 4:00:01 and so fixes the limit from the other side.
  rig.clock->now += std::chrono::hours(4) - std::chrono::seconds(1);
  ComeBack();
  EXPECT_TRUE(rig.screen->Showing());
  EXPECT_TRUE(test_support::Logged(rig.world).Contains("App State is Foreground"));
  EXPECT_TRUE(test_support::Logged(rig.world).Contains("App State is Background"));
}

TEST_F(AppOpen, IsNotShownNorReplacedOnceFourHoursHavePassed) {
  rig.clock->now += std::chrono::hours(4) + std::chrono::seconds(1);
  ComeBack();
  EXPECT_FALSE(rig.screen->Showing());
  EXPECT_FALSE(rig.admob->IsAppOpenAdAvailable());
  EXPECT_EQ(rig.CountOf("App Open ad opened."), 0);
  // The one request is the fixture's own. An expired ad is neither shown nor replaced by a new
  // load when the player returns.
  EXPECT_EQ(rig.CountOf("Requesting App Open ad."), 1);
}

TEST_F(AppOpen, IsNeverShownTwiceAtOnceNorAgainAfterItsDismissal) {
  ComeBack();
  ASSERT_TRUE(rig.screen->Showing());
  // This return happens while the ad is still on screen and must not open it again. The next one
  // comes after it has run out, when the ad is used up and no other has been requested.
  ComeBack();
  rig.Frames(8);
  ComeBack();
  rig.Frames(1);
  EXPECT_EQ(rig.CountOf("App Open ad opened."), 1);
  EXPECT_EQ(rig.CountOf("App Open ad dismissed."), 1);
}

}  // namespace
}  // namespace ads_test
