// The second network's rewarded ads against our ad service on loopback: the
// readiness flag, the reward of the kind the button named (once), an ad
// closed before its end, and the retry after a failed load, which waits in
// game time.

#include <gtest/gtest.h>

#include "game/ads/ADS.h"
#include "game/ads/Rewarded.h"
#include "game/run/CharacterScript.h"
#include "platform/ads/house_ad_service.h"
#include "tests/game/ads/ad_rig.h"
#include "tests/support/log_recorder.h"

namespace ads_test {
namespace {

// Runs a rewarded ad from loading through showing to its reward, and drives each stage by stepping
// the rig's world. The fixture hooks its listeners to the client before the Rewarded component
// exists, so the first load or failure is already recorded. Await lets real time pass for the
// server's answers, while Frames only steps game time once an ad is on screen. The tests at the
// end use an in-process ad service instead, so they need no server process.
class SecondNetwork : public ::testing::Test {
 protected:
  // The server process is shared by every fixture with the same flags, while the rig and its world
  // are built anew for each test.
  explicit SecondNetwork(const std::vector<std::string>& flags = kFill) : server(AdServer(flags)) {}
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test uses a rig without a
    // server.
    ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
    rig = std::make_unique<AdRig>(server.BaseUrl());
    rig->client->Rewarded().load_failed.AddListener([this](const std::string&, const ads::AdError& e) {
      failures.push_back(rig->world.GetTime().time);
      last_error = e;
    });
    rig->client->Rewarded().loaded.AddListener([this](const std::string&, const ads::AdInfo&) { ++loads; });
    boat = rig->world.Find("Character").AddComponent<CharacterScript>();
    rewarded = rig->world.CreateObject("Rewarded").AddComponent<Rewarded>([&](Rewarded& r) {
      r.OP = rig->op;
      r.Ch_cs = boat;
    });
  }
  integration_test::ServerProcess& server;
  std::unique_ptr<AdRig> rig;
  engine::Ref<CharacterScript> boat;
  engine::Ref<Rewarded> rewarded;
  std::vector<double> failures;  // game time of each failed load
  ads::AdError last_error;
  int loads = 0;
};

TEST_F(SecondNetwork, ALoadedAdSetsTheFlagAndItsRewardRevivesTheRunOnce) {
  // The load's answer arrives from another process, so the test has to wait in real time here.
  ASSERT_TRUE(rig->Await([&] { return rewarded->Loaded; }));
  EXPECT_TRUE(rig->op->Ad_rewoarded_Ready);
  rewarded->ShowRewarded(3);
  // The kind stays stored while the ad runs and is back at 0 once the reward has been paid.
  EXPECT_EQ(rewarded->AdType(), 3);
  ASSERT_TRUE(rig->Await([&] { return rig->screen->Showing(); }, 2));
  EXPECT_FALSE(rewarded->Loaded);
  EXPECT_FALSE(rig->op->Ad_rewoarded_Ready);
  // Eight seconds are 480 frames, enough for the ad to reach its end and pay.
  rig->Frames(8);
  EXPECT_TRUE(boat->Continue);
  EXPECT_EQ(rewarded->AdType(), 0);
  EXPECT_EQ(test_support::Logged(rig->world).Count("Continue Game!"), 1);
  EXPECT_TRUE(test_support::Logged(rig->world).Contains("Rewarded ad shown"));
  // A new ad is loaded after the reward.
  ASSERT_TRUE(rig->Await([&] { return rewarded->Loaded; }));
  // The first load and the one after the reward make two.
  EXPECT_EQ(loads, 2);
}

TEST_F(SecondNetwork, AnAdClosedBeforeItsRewardGrantsNothingAndLoadsNoOther) {
  ASSERT_TRUE(rig->Await([&] { return rewarded->Loaded; }));
  rewarded->ShowRewarded(3);
  ASSERT_TRUE(rig->Await([&] { return rig->screen->Showing(); }, 2));
  rig->Frames(1);
  rig->screen->Close();
  // The condition never holds, so this passes half a second of real time, in which a wrongly
  // started load could be answered and counted.
  rig->Await([] { return false; }, 0.5);
  EXPECT_FALSE(boat->Continue);
  EXPECT_TRUE(test_support::Logged(rig->world).Contains("Rewarded ad hidden"));
  EXPECT_FALSE(rewarded->Loaded) << "no further ad until the scene loads again";
  EXPECT_EQ(loads, 1);
  rewarded->ShowRewarded(3);
  rig->Frames(0.1);
  EXPECT_FALSE(rig->screen->Showing());
}

class SecondNetworkNoFill : public SecondNetwork {
 protected:
  SecondNetworkNoFill() : SecondNetwork(kNoFill) {}
};

TEST_F(SecondNetworkNoFill, TheRetryAfterAFailedLoadWaitsTwoAndAHalfSecondsOfGameTime) {
  rig->op->Ad_rewoarded_Ready = true;  // as the first network may have left it
  ASSERT_TRUE(rig->Await([&] { return !failures.empty(); }));
  EXPECT_FALSE(rig->op->Ad_rewoarded_Ready);
  EXPECT_EQ(last_error.code, ads::kNoFillCode);
  // With the time scale at 0 frames still run, but the game clock that the retry waits on does not
  // advance.
  rig->world.SetTimeScale(0);
  rig->Await([] { return false; }, 1);
  // These 600 unscaled frames would cover the 2.5 s wait four times over, so a retry counting
  // frames or real time would show up as a second failure.
  rig->Frames(10);
  EXPECT_EQ(failures.size(), 1u) << "the retry waits while the game is paused";
  rig->world.SetTimeScale(1);
  ASSERT_TRUE(rig->Await([&] { return failures.size() >= 2; }, 6));
  const auto& asked = rig->requests->asked["rewarded"];
  // Exactly two requests, the first load and one retry, show that none was sent during the pause.
  ASSERT_EQ(asked.size(), 2u);
  // The wait is measured from the failure, not from the first request. Time moves in steps of 1/60
  // s, so the retry falls on a frame edge; the 1.5 frames allow 0.025 s. A failure at 1.0 s
  // accepts a request from 3.475 to 3.525 s.
  EXPECT_NEAR(asked[1] - failures[0], 2.5, 1.5 * AdRig::kFrame) << "asked again 2.5 s of game time after the failure";
  EXPECT_FALSE(rewarded->Loaded);
}

// A presenter that shows an ad and ends it at once, watched to its end.
class InstantScreen final : public ads::AdPresenter {
 public:
  // The callbacks run inside the call, so opening, end and reward all happen before Present
  // returns to the client.
  bool Present(const ads::Presentation&, ads::PresentationCallbacks c) override {
    c.opened();
    c.finished(true);
    c.finished(true);  // the end reported twice
    return true;
  }
  void ShowBanner(const ads::Creative&) override {}
  void HideBanner() override {}
};

TEST(RewardedKinds, AKindIsStoredBeforeTheShowingSoAnAtOnceRewardGrantsIt) {
  AdRig rig(std::make_shared<ads::HouseAdService>());
  auto boat = rig.world.Find("Character").AddComponent<CharacterScript>();
  auto rewarded = rig.world.CreateObject("Rewarded").AddComponent<Rewarded>([&](Rewarded& r) {
    r.OP = rig.op;
    r.Ch_cs = boat;
  });
  InstantScreen instant;
  // The presenter must be attached before ShowRewarded, which hands the ad to it.
  rig.client->Attach(&instant);
  int rewards = 0;
  rig.client->Rewarded().reward_received.AddListener(
      [&](const std::string&, const ads::NetworkReward&, const ads::AdInfo&) { ++rewards; });
  ASSERT_TRUE(rig.Await([&] { return rewarded->Loaded; }, 2));
  rewarded->ShowRewarded(3);
  // No frame is stepped after ShowRewarded: the reward has already come, and it can only revive
  // the run if kind 3 was stored before the ad was presented.
  EXPECT_TRUE(boat->Continue);
  EXPECT_EQ(rewards, 1) << "one showing pays once";
  EXPECT_EQ(test_support::Logged(rig.world).Count("Continue Game!"), 1);
  // The client holds a plain pointer, and the presenter, declared after the rig, is destroyed
  // first; detaching keeps the pointer from outliving it.
  rig.client->Detach(&instant);
}

TEST(SecondNetworkStart, TheSdkKeyUserAndTheBannerColourOnceTheSdkIsReady) {
  AdRig rig(std::make_shared<ads::HouseAdService>());
  rig.world.CreateObject("ADS").AddComponent<ADS>();
  // No frame has run yet, so the SDK has not reported ready and there is no colour to read.
  EXPECT_FALSE(rig.client->BannerBackground("4b1f0c9e2a7d5836"));
  rig.Frames(0.1);
  auto colour = rig.client->BannerBackground("4b1f0c9e2a7d5836");
  ASSERT_TRUE(colour) << "the colour is set once the SDK reports it is ready";
  EXPECT_EQ(*colour, (engine::Color{0, 0, 0, 1}));
}

TEST(RewardedKinds, ShowingWithNothingLoadedDoesNothing) {
  AdRig rig(std::make_shared<ads::HouseAdService>());
  // Ch_cs stays unset because no reward is paid in this test.
  auto rewarded = rig.world.CreateObject("Rewarded").AddComponent<Rewarded>([&](Rewarded& r) { r.OP = rig.op; });
  rewarded->ShowRewarded(1);  // before its first frame: nothing is loaded
  // A refused showing leaves no kind behind that a later reward could pay out.
  EXPECT_EQ(rewarded->AdType(), 0);
  rig.Frames(0.1);
  EXPECT_FALSE(rig.screen->Showing());
}

}  // namespace
}  // namespace ads_test
