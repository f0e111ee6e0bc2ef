#include <gtest/gtest.h>

#include "game/ads/GoogleAdMobController.h"
#include "game/shell/race_hooks.h"
#include "game/run/opritions.h"
#include "game/shell/PlayerSet.h"
#include "tests/support/log_recorder.h"

using engine::Obj;
using engine::Ref;
using engine::World;

namespace {

// Matchmaking as the run manager sees it: counts the connection attempts.
class CountingMatchmaking : public MatchmakingHooks {
 public:
  int connect_attempts = 0;
  void TryConnect() override { ++connect_attempts; }
};

class RunManager : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerSet::Reset();
    world.GetScenes().Register("Menu", [](World&) {});
    // The scene's only content is a marker object, so a test can tell a rebuilt scene from the one
    // the fixture filled.
    world.GetScenes().Register("SinglePlayer", [](World& w) { w.CreateObject("fresh"); });
    world.GetScenes().Register("MuiltyplayerMode", [](World&) {});
    world.GetScenes().Load("SinglePlayer");
    // A requested load is carried out on the next step. Objects created before it would be lost
    // with the old scene, so the boat and the manager come after.
    world.Step(0);
    boat = world.CreateObject("Character");
    Obj op_object = world.CreateObject("Op");
    op = op_object.AddComponent<opritions>([&](opritions& o) {
      o.Player = boat;
      o.Environments = {Segment("A"), Segment("B"), Segment("C")};
      o.GoogleAdMob = op_object.AddComponent<GoogleAdMobController>();
      o.muiltyplayer = matchmaking = op_object.AddComponent<CountingMatchmaking>();
      o.Camera = op_object.AddComponent<engine::Animator>();
      // One animator serves Camera, UI, UI_Arrow and Frog. The tests can still tell them apart
      // because each is given a differently named parameter, and "start" and "Start" differ in
      // case.
      o.UI = o.Camera;
      o.UI_Arrow = o.Camera;
      o.Frog = o.Camera;
      Obj pause_window = world.CreateObject("Pause");
      o.puase_animation = pause_window.AddComponent<engine::Animator>();
      pause_window.Hide();
    });
  }
  void TearDown() override { PlayerSet::Reset(); }

  static engine::Template Segment(std::string name) {
    // The name is captured by value because the template keeps the function long after this call
    // has returned.
    return {name, [name](World& w) { return w.CreateObject("Segment " + name); }};
  }

  World world;
  Obj boat;
  Ref<opritions> op;
  Ref<CountingMatchmaking> matchmaking;
};

}  // namespace

TEST_F(RunManager, LogsTheControlModeOnCreation) {
  EXPECT_TRUE(test_support::Logged(world).Contains("GameMode Is: 0"));
  EXPECT_FLOAT_EQ(op->fog, 0.055f);
}

// The upper bound is exclusive, so the range 0 to 1 holds only 0. Repeated calls must return it
// again and not search for a different value.
TEST_F(RunManager, UniqueRandomIntWithOneValueIsAlwaysTheMinimum) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(op->UniqueRandomInt(0, 1), 0);
  EXPECT_EQ(op->lastValue, 0);
}

TEST_F(RunManager, UniqueRandomIntIsUniformOverTheRange) {
  std::vector<int> counts(4, 0);
  for (int i = 0; i < 4000; ++i) {
    int v = op->UniqueRandomInt(0, 4);
    // These two checks are assertions because v is used as an index into counts on the next line.
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 4);
    ++counts[v];
  }
  // 4000 draws over four values give a mean of 1000 each and a standard deviation of about 27, so
  // 130 leaves room for nearly five deviations.
  for (int c : counts) EXPECT_NEAR(c, 1000, 130);
}

TEST_F(RunManager, FogFlipsEvery33SecondsOfMovingRunTimeOnly) {
  // Forty seconds is longer than one flip period, so a timer that also ran in the menu would show
  // up here as a flip.
  world.Run(40, 50);  // menu: the fog drifts, no flips, no speed growth
  EXPECT_EQ(test_support::Logged(world).Count("Fog Change"), 0u);
  EXPECT_NEAR(op->fog, 0.029f, 1e-3);
  EXPECT_FLOAT_EQ(op->VorkanSpeed, 1.2f);
  op->StartGame(true);
  world.Run(33.2, 50);
  EXPECT_EQ(test_support::Logged(world).Count("Fog Change"), 1u);
  EXPECT_TRUE(op->fog_density);
  // The timer starts over at the flip. After 33.2 s it stands near 0.2, which is why another 33.0
  // s is enough for the second flip.
  EXPECT_LT(op->time_match_stated, 1.0f);
  world.Run(33.0, 50);
  EXPECT_EQ(test_support::Logged(world).Count("Fog Change"), 2u);
  EXPECT_FALSE(op->fog_density);
  EXPECT_FLOAT_EQ(world.GetRender().fog_density, op->fog);
  // 66.2 s of run: +0.009 per second on both speeds.
  EXPECT_NEAR(op->VorkanSpeed, 1.2f + 66.2f * 0.009f, 0.01f);
  // 66.2 s at 0.009 adds about 0.596, so the creature ends near 1.796 and the buffalo near 1.596.
  EXPECT_NEAR(op->BuffaloSpeed, 1.0f + 66.2f * 0.009f, 0.01f);
}

TEST_F(RunManager, ForwordFollowsTheBoat) {
  boat.SetPosition({0, 0, 42});
  world.Step(0.016);
  EXPECT_FLOAT_EQ(op->forword, 42);
}

TEST_F(RunManager, SegmentCreationKeepsThreeCreatedSegmentsLive) {
  PlayerSet::GameStart = true;
  for (int i = 0; i < 6; ++i) {
    op->creating_(31.1f * (i + 1), 0);
    world.Step(0.016);
  }
  // The list keeps an entry for every segment created, including destroyed ones. Entries 0 to 2
  // are empty handles and 3 to 5 are live, so its size is not the number of segments in the scene.
  ASSERT_EQ(op->ENV_in_scene.size(), 6u);
  int live = 0;
  for (auto& s : op->ENV_in_scene) live += s ? 1 : 0;
  EXPECT_EQ(live, 3);
  EXPECT_FALSE(op->ENV_in_scene[2]);
  EXPECT_TRUE(op->ENV_in_scene[3]);
  EXPECT_EQ(op->t, 6);
  EXPECT_NEAR(op->ENV_in_scene[5].Position().z, 31.1f * 6, 1e-3);
}

TEST_F(RunManager, CounterGoesNegativeAndNothingIsDestroyedWhenNotForwarding) {
  PlayerSet::GameStart = true;
  op->forwording = false;
  for (int i = 0; i < 6; ++i) op->creating_(10.0f * i, 0);
  world.Step(0.016);
  // With forwording off, each creation counts t down by one instead of up, and no older segment is
  // removed.
  EXPECT_EQ(op->t, -6);
  for (auto& s : op->ENV_in_scene) EXPECT_TRUE(s);
}

TEST_F(RunManager, SegmentFlagClearsOneSecondAfterCreation) {
  op->creating_(31.1f, 0);
  EXPECT_TRUE(op->bb);
  world.Run(0.9, 100);
  EXPECT_TRUE(op->bb);
  world.Run(0.2, 100);
  EXPECT_FALSE(op->bb);
}

TEST_F(RunManager, NoTemplatesCreatesNothingAndSaysSo) {
  op->Environments.clear();
  op->creating_(31.1f, 0);
  EXPECT_TRUE(op->ENV_in_scene.empty());
  EXPECT_TRUE(test_support::Logged(world).Contains("No river segment templates to create from"));
}

TEST_F(RunManager, RequstAdAsksTheAdControllerTwoSecondsLater) {
  struct Case {
    int kind;
    int rewarded, interstitial;
  };
  for (Case c : {Case{1, 1, 0}, Case{0, 0, 1}, Case{2, 0, 0}}) {
    // Both counters are zeroed for each case, so the sums show only the current request. Kind 1
    // asks for a rewarded ad, 0 for an interstitial, and 2 for neither.
    op->GoogleAdMob->rewarded_requests = op->GoogleAdMob->interstitial_requests = 0;
    op->RequstAd(c.kind);
    world.Run(1.9, 100);
    EXPECT_EQ(op->GoogleAdMob->rewarded_requests + op->GoogleAdMob->interstitial_requests, 0);
    world.Run(0.2, 100);
    EXPECT_EQ(op->GoogleAdMob->rewarded_requests, c.rewarded) << c.kind;
    EXPECT_EQ(op->GoogleAdMob->interstitial_requests, c.interstitial) << c.kind;
  }
}

TEST_F(RunManager, PauseFreezesAndResumeHidesTheWindowLater) {
  op->pause();
  EXPECT_EQ(world.TimeScale(), 0);
  EXPECT_TRUE(opritions::pause_game);
  Obj window = op->puase_animation.Object();
  EXPECT_TRUE(window.IsShown());
  EXPECT_TRUE(op->puase_animation->GetBool("Puase"));
  op->resume();
  EXPECT_EQ(world.TimeScale(), 1);
  EXPECT_FALSE(opritions::pause_game);
  // The window outlasts the resume: it is still shown at 0.7 s and hidden by 0.9 s, although time
  // and the pause flag return at once.
  world.Run(0.7, 100);
  EXPECT_TRUE(window.IsShown());
  world.Run(0.2, 100);
  EXPECT_FALSE(window.IsShown());
}

TEST_F(RunManager, ReloadAfterIntrAdDuringAPauseReloadsTwoSecondsLaterAtScaleOne) {
  op->pause();
  op->ReloadAfterIntrAd();
  // The pause left the scale at 0. It must be back at 1 as soon as the call returns, not only once
  // the scene reloads.
  EXPECT_EQ(world.TimeScale(), 1);
  world.Run(1.9, 100);
  EXPECT_TRUE(op);
  world.Run(0.2, 100);
  EXPECT_FALSE(op);  // the scene was built again
  EXPECT_TRUE(world.Find("fresh"));
  EXPECT_EQ(world.GetScenes().ActiveName(), "SinglePlayer");
}

TEST_F(RunManager, StartGameSetsTheFlagAndTheStartAnimations) {
  world.GetSettings().SetInt("Mode", 1);
  op->StartGame(true);
  EXPECT_TRUE(PlayerSet::GameStart);
  EXPECT_TRUE(op->Camera->GetBool("start"));
  EXPECT_TRUE(op->UI->GetBool("Start"));
  EXPECT_TRUE(op->UI_Arrow->GetBool("Set"));
  EXPECT_TRUE(op->Frog->GetBool("Stop"));
  // Passing false clears the run flag but does not undo the start animations: the frog keeps its
  // Stop state.
  op->StartGame(false);
  EXPECT_FALSE(PlayerSet::GameStart);
  EXPECT_TRUE(op->Frog->GetBool("Stop"));
}

TEST_F(RunManager, OffersFollowTheRewardedAdReadiness) {
  Obj badge = world.CreateObject("FishNotifcation");
  op->FishNotifcation = badge;
  op->Ad_rewoarded_Ready = false;
  world.Step(0.016);
  EXPECT_FALSE(badge.IsShown());
  op->Ad_rewoarded_Ready = true;
  world.Step(0.016);
  EXPECT_TRUE(badge.IsShown());
}

TEST_F(RunManager, TryconnectOnlyWhenNotConnectedAndStartOnlineLoadsTheRace) {
  op->tryconnect();
  EXPECT_EQ(matchmaking->connect_attempts, 1);
  matchmaking->Connected = true;
  op->tryconnect();
  EXPECT_EQ(matchmaking->connect_attempts, 1) << "no connect while connected";
  op->StartOnline();
  // The race scene becomes active only on the step after the request.
  world.Step(0.016);
  EXPECT_EQ(world.GetScenes().ActiveName(), "MuiltyplayerMode");
}
