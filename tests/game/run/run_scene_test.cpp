// The run in the real scene "SinglePlayer", signed out, on in-memory
// services: its objects, the river laid ahead, steering through the real
// on-screen controls, the revive path through the revive window, and a seeded
// run that replays exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/run/CreateSecne.h"
#include "game/run/hard_level.h"
#include "game/scenes/run/run_config.h"
#include "game/scenes/run/run_scene.h"
#include "game/scenes/run/run_segments.h"
#include "game/scenes/scenes.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "platform/ads/ad_network_client.h"
#include "platform/ads/ad_screen.h"
#include "platform/ads/house_ad_service.h"
#include "tests/support/fakes/fake_auth_service.h"
#include "tests/support/fakes/fake_document_store.h"
#include "tests/support/log_recorder.h"
#include "tests/support/steering_script.h"

namespace run_test {
namespace {

using engine::Obj;
using engine::Vec3;
using engine::World;
namespace run = scenes::run;

constexpr double kFrame = 1.0 / 60;

// Loads the real scene in the constructor, so a test body begins on the menu with the run not
// started. The handles in `objects` belong to that one load; a test that reloads the scene has to
// call FindRunObjects again, since the old ones then test false.
class RunScene : public ::testing::Test {
 protected:
  // With `house_ads` both ad networks fill every request with built-in house ads.
  explicit RunScene(std::uint64_t seed = 1, bool house_ads = false) : world(engine::WorldOptions{.seed = seed}) {
    // Both are static and may hold what an earlier test left, so they are cleared before the scene
    // loads and can read them. The services are likewise provided before the load.
    PlayerSet::Reset();
    SignInInfo::Reset();
    world.GetServices().Provide<cloud::DocumentStore>(std::make_shared<test_support::FakeDocumentStore>());
    world.GetServices().Provide<cloud::AuthService>(std::make_shared<test_support::FakeAuthService>());
    if (house_ads)
      ads::ProvideAdNetworks(world.GetServices(),
                             std::make_shared<ads::AdNetworkClient>(std::make_shared<ads::HouseAdService>(), world.MainThread()));
    scenes::RegisterAll(world);
    world.GetScenes().Load(kSinglePlayerScene);
    world.Step(0);
    objects = run::FindRunObjects(world);
  }
  ~RunScene() override {
    PlayerSet::Reset();
    SignInInfo::Reset();
  }

  // Waits (bounded) until the start button is what a tap reaches, then taps it.
  void PressStart() {
    // An overlay covers the menu for its first seconds when signed out, so the helper asks the
    // input system what lies at the button's centre instead of waiting a fixed time. A tap that
    // does not start the run is caught by the wait on GameStart. A failed ASSERT here leaves only
    // this helper, not the calling test.
    Obj start = objects.Part(run::kStartButton);
    ASSERT_TRUE(start);
    world.RunUntil([&] { return world.GetInput().WidgetAt(start.Require<engine::Widget>().Center()) == start; }, 5);
    world.GetInput().Tap(start);
    ASSERT_TRUE(world.RunUntil([] { return PlayerSet::GameStart; }, 1));
  }
  // Lays a copy of segment template `name` with its start at z.
  Obj Lay(const std::string& name, float z) {
    // Spawns the copy directly instead of going through the manager's creating_. The first
    // template with the name wins, which is enough because another test checks that names are
    // distinct. An unknown name records a failure and gives back an empty Obj, so the caller keeps
    // running with a handle that tests false.
    for (const auto& t : objects.op->Environments)
      if (t.name == name) return world.Spawn(t, {0, 0, z});
    ADD_FAILURE() << "no segment " << name;
    return {};
  }

  World world;
  run::RunObjects objects;
};

TEST_F(RunScene, HasTheRunsObjectsByName) {
  ASSERT_TRUE(objects.character);
  EXPECT_EQ(objects.character.Tag(), "Player");
  Obj hull = objects.character.Child("BOAT");
  ASSERT_TRUE(hull);
  ASSERT_TRUE(hull.Child("boat"));
  EXPECT_TRUE(hull.Child("boat").Child("Point1"));
  ASSERT_TRUE(objects.op);
  EXPECT_EQ(objects.op->Object().Name(), "Op");
  EXPECT_FLOAT_EQ(objects.op->point, 19.3f);
  EXPECT_FLOAT_EQ(objects.boat->Speed, scenes::run_config::kSpeed);
  EXPECT_FLOAT_EQ(objects.op->VorkanSpeed, scenes::run_config::kVorkanSpeed);
  EXPECT_TRUE(world.Find("CameraRig"));
  // No test code has stored "Mode" at this point, so 0 is the mode the scene falls back to.
  EXPECT_TRUE(test_support::Logged(world).Contains("GameMode Is: 0"));
}

TEST_F(RunScene, EverySegmentTemplateIsLaidOnTheRiversAxisAndCarriesItsPieces) {
  const auto& templates = objects.op->Environments;
  ASSERT_GE(templates.size(), 5u);
  std::set<std::string> names;
  std::set<std::string> tags;
  int gates = 0, creatures = 0;
  // The copies are laid from 200 on and 100 apart, far from the boat's start and from each other.
  float z = 200;
  for (const auto& t : templates) {
    names.insert(t.name);
    Obj segment = world.Spawn(t, {0, 0, z});
    EXPECT_EQ(segment.Position(), (Vec3{0, 0, z}));
    EXPECT_TRUE(segment.GetComponentInChildren<CreateSecne>()) << t.name << " lays the next segment";
    // A std::function, because the lambda has to call itself by name. It visits the segment's root
    // as well as its descendants.
    std::function<void(Obj)> walk = [&](Obj o) {
      tags.insert(o.Tag());
      if (o.GetComponent<hard_level>()) ++gates;
      if (o.Name() == "Vorkan") ++creatures;
      for (Obj c : o.Children()) walk(c);
    };
    walk(segment);
    z += 100;
  }
  // The set drops repeated names, so equal sizes mean that no two templates share one.
  EXPECT_EQ(names.size(), templates.size()) << "distinct templates";
  for (const char* tag : {"roadblock", "side", "Fish", "Plants"}) EXPECT_TRUE(tags.count(tag)) << tag;
  EXPECT_GE(gates, 2);
  // Compares the totals over the templates: as many "Vorkan" objects as gates, not a pairing
  // inside each segment.
  EXPECT_EQ(creatures, gates);
}

TEST_F(RunScene, TheStartButtonStartsTheRunAndTheRiverIsLaidAheadContinuously) {
  world.GetSettings().SetInt("Mode", 3);  // straight ahead
  PressStart();
  EXPECT_FALSE(objects.Part(run::kStartButton).IsShown());
  // Run until a few segments have been laid (the boat will hit something on its way).
  world.RunUntil([&] { return objects.op->ENV_in_scene.size() >= 2 || !PlayerSet::GameStart; }, 20);
  ASSERT_GE(objects.op->ENV_in_scene.size(), 1u);
  for (std::size_t i = 0; i < objects.op->ENV_in_scene.size(); ++i) {
    Obj s = objects.op->ENV_in_scene[i];
    ASSERT_TRUE(s);
    // The scene's own start segment takes up the first length, so laid segment 0 starts at one
    // length, segment 1 at two, and so on.
    EXPECT_NEAR(s.Position().z, scenes::run_config::kSegmentLength * (i + 1), 0.5f)
        << "each segment starts where the one before ends";
  }
}

TEST_F(RunScene, ThreeCreatedSegmentsAreLiveAtATime) {
  world.GetSettings().SetInt("Mode", 3);
  PressStart();
  // Lay segments as the trigger would, five times, while the run moves.
  for (int i = 0; i < 5; ++i) objects.op->creating_(100.0f + 31.1f * i, objects.op->t);
  world.Step(kFrame);
  const auto& laid = objects.op->ENV_in_scene;
  ASSERT_GE(laid.size(), 5u);
  // Counted from the end, because the moving run may have laid segments of its own before these. A
  // removed segment keeps its slot as a handle that tests false: with n = 5, slots 0 and 1 are
  // gone and 2, 3 and 4 are live.
  const std::size_t n = laid.size();
  EXPECT_FALSE(laid[n - 5]);
  EXPECT_FALSE(laid[n - 4]);
  EXPECT_TRUE(laid[n - 3] && laid[n - 2] && laid[n - 1]);
}

// The sign of `steer` is the side. Its size matters to the joystick modes 0 and 2; mode 1 takes
// the sign alone, and from mode 3 up there is no control to steer.
struct ThumbCase {
  int mode;
  float steer;
};

class Thumb : public RunScene, public ::testing::WithParamInterface<ThumbCase> {};

TEST_P(Thumb, TheRealControlsOfEachModeSteerTheBoat) {
  const ThumbCase c = GetParam();
  world.GetSettings().SetInt("Mode", c.mode);
  PressStart();
  auto thumb = run::ThumbForMode(world, c.mode);
  // Half a second of steering, pushed again each frame, and cut short if the boat hits something.
  for (int i = 0; i < 30 && PlayerSet::GameStart; ++i) {
    if (thumb) thumb->Steer(c.steer);
    world.Step(kFrame);
  }
  if (c.mode >= 3) {
    EXPECT_FALSE(thumb);
    EXPECT_EQ(objects.boat->Dirction, 0);
    EXPECT_EQ(objects.character.Position().x, 0);
  } else {
    // The arrows of mode 1 give a full 1 or -1, while the joysticks pass the thumb's value on: a
    // steer of -0.5 must read as -0.5.
    EXPECT_NEAR(objects.boat->Dirction, c.mode == 1 ? (c.steer > 0 ? 1 : -1) : c.steer, 1e-3);
    // The product is positive only if the boat went to the steered side. At 0.8 it has to pass x =
    // 0.25, at -0.5 it has to go below x = -0.4.
    EXPECT_GT(objects.character.Position().x * c.steer, 0.2f);
  }
  if (thumb) thumb->Lift();
  // Two frames are allowed for the lift to reach the boat.
  world.Step(kFrame);
  world.Step(kFrame);
  EXPECT_EQ(objects.boat->Dirction, 0) << "the thumb lifted";
}

// Both sides are tried for modes 0 and 1, and 5 checks that a value past 3 behaves as 3 does.
INSTANTIATE_TEST_SUITE_P(Modes, Thumb,
                         ::testing::Values(ThumbCase{0, 0.8f}, ThumbCase{0, -0.5f}, ThumbCase{2, 0.6f},
                                           ThumbCase{1, 1}, ThumbCase{1, -1}, ThumbCase{3, 1}, ThumbCase{5, -1}));

TEST_F(RunScene, TheMenuDoesNotLieOverTheRunsControls) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    world.GetSettings().SetInt("Mode", mode);
    // The mode is stored before the load so that the new scene is built with it, and the handles
    // are fetched again because the load replaced the old objects.
    world.GetScenes().Load(kSinglePlayerScene);
    world.Step(0);
    objects = run::FindRunObjects(world);
    Obj pause = objects.Part("PauseButton");
    EXPECT_FALSE(pause.IsShown()) << "the menu has nothing to pause";
    PressStart();
    std::vector<Obj> controls = {pause};
    if (mode == 1) {
      Obj arrows = objects.Part(run::kArrows);
      controls.push_back(arrows.Child(run::kRightButton));
      controls.push_back(arrows.Child(run::kLeftButton));
    } else {
      controls.push_back(objects.Part(mode == 0 ? run::kDynamicJoystick : run::kFixedJoystick));
    }
    for (Obj control : controls) {
      ASSERT_TRUE(control.IsShownInHierarchy()) << control.Name();
      // The topmost widget at the control's centre must be the control itself; a leftover menu
      // panel above it would be returned instead.
      EXPECT_EQ(world.GetInput().WidgetAt(control.Require<engine::Widget>().Center()), control) << control.Name();
    }
    // The flag is static and survives the next load. Left true, it would let the next PressStart
    // pass without its tap having started anything.
    PlayerSet::GameStart = false;
  }
}

// The small helpers the run's windows and effects carry, each where the run needs it.
TEST_F(RunScene, TheRunsBannersSplashesAndStartSegmentGoByThemselves) {
  world.GetSettings().SetInt("Mode", 3);
  Obj start_segment = world.Find("Start");
  ASSERT_TRUE(start_segment);
  PressStart();
  Obj go = objects.Part(run::kGoBanner), hint = objects.Part(run::kSteerHint);
  EXPECT_TRUE(go.IsShown());
  EXPECT_TRUE(hint.IsShown());

  // A fish taken leaves a splash on the water, which goes 3 s later.
  Obj fish = world.CreateObject("Fish");
  fish.SetPosition({0, 0, 40});
  // Called directly, without a collision, so that the splash's place and start time are known.
  objects.boat->FishTake(fish);
  world.Step(kFrame);
  Obj splash = world.Find("PickupSplash");
  ASSERT_TRUE(splash);
  EXPECT_EQ(splash.Position().z, 40);
  EXPECT_TRUE(splash.Require<engine::ParticleEffect>().IsPlaying());

  // The waits add up from the start: 1.6 s for the banner, 3.1 s for the splash, 4.1 s for the
  // hint and 20.2 s for the start segment. The banner's handle goes false because the object is
  // destroyed, whereas the hint is only hidden and its handle still works.
  world.Run(1.6);
  EXPECT_FALSE(go) << "\"Go!\" is gone for good";
  EXPECT_TRUE(hint.IsShown());
  world.Run(1.5);
  EXPECT_FALSE(splash);
  world.Run(1.0);
  EXPECT_FALSE(hint.IsShown());
  EXPECT_TRUE(test_support::Logged(world).Contains("SteerHint Is Hide!"));
  EXPECT_TRUE(start_segment) << "the start segment stays while the boat is near";
  world.Run(16.1);
  EXPECT_FALSE(start_segment) << "20 s into the run the start segment is far behind and goes";
}

TEST_F(RunScene, ThePauseWindowFreezesTheRunAndResumingAtOnceDoesNotLeaveItFrozen) {
  world.GetSettings().SetInt("Mode", 3);
  PressStart();
  world.GetInput().Tap(objects.Part("PauseButton"));
  world.Run(0.5);
  EXPECT_EQ(world.TimeScale(), 0);
  world.GetInput().Tap(objects.Part("PauseWindow").Child("Resume"));
  world.Run(1.0);
  EXPECT_EQ(world.TimeScale(), 1);
  EXPECT_FALSE(objects.Part("PauseWindow").IsShown());

  // Paused and resumed within one frame (two fingers): the run goes on.
  objects.op->pause();
  objects.op->resume();
  world.Run(1.0);
  EXPECT_EQ(world.TimeScale(), 1);
  EXPECT_FALSE(objects.Part("PauseWindow").IsShown());
}

class Revive : public RunScene {
 protected:
  Revive() : RunScene(1, true) {}
  // Starts a straight run with a rewarded ad ready and a log right ahead.
  void HitALog() {
    world.GetSettings().SetInt("Mode", 3);
    // Set by hand before the start; the test without a ready ad leaves it alone and gets the
    // delayed reload instead of the window.
    objects.op->Ad_rewoarded_Ready = true;
    PressStart();
    Obj segment = Lay("Log Gates", objects.character.Position().z + 0.5f);
    // In mode 3 the boat stays at x = 0, so of the logs within 0.1 of the middle the one with the
    // smallest z is the one it reaches first. HitBy confirms the choice below.
    for (Obj o : segment.Children())
      if (o.Name() == "Roadblock" && std::fabs(o.Position().x) < 0.1f && (!log || o.Position().z < log.Position().z))
        log = o;  // the first middle log
    ASSERT_TRUE(log);
    ASSERT_TRUE(world.RunUntil([] { return !PlayerSet::GameStart; }, 5));
    ASSERT_EQ(objects.boat->HitBy(), log);
  }
  Obj log;
};

TEST_F(Revive, ARoadblockHitFreezesTheGameAndShowsTheReviveWindow) {
  HitALog();
  Obj window = objects.Part(run::kReviveWindow);
  EXPECT_TRUE(window.IsShown());
  EXPECT_EQ(world.TimeScale(), 0);
  const Vec3 at = objects.character.Position();
  // Longer than the 3 s after which a hit without an ad reloads the scene, so a reload still
  // pending behind the window would be noticed. Run gets through its time even though the time
  // scale is 0.
  world.Run(5);
  EXPECT_EQ(objects.character.Position(), at);
  EXPECT_TRUE(objects.op) << "no reload while the offer stands";
}

TEST_F(Revive, WatchingTheAdContinuesAtTimeScaleOneWithoutTheRoadblock) {
  HitALog();
  const Vec3 at = objects.character.Position();
  world.GetInput().Tap(objects.Part(run::kReviveWindow).Child(run::kWatchAd));
  world.Step(kFrame);
  auto screen = world.FindComponent<ads::AdScreen>();
  ASSERT_TRUE(screen && screen->Showing()) << "the ad plays first";
  EXPECT_FALSE(PlayerSet::GameStart);
  // The game is still frozen while the ad plays, so its closing must not depend on scaled time.
  ASSERT_TRUE(world.RunUntil([&] { return !screen->Showing(); }, 10));
  EXPECT_TRUE(PlayerSet::GameStart);
  EXPECT_EQ(world.TimeScale(), 1);
  EXPECT_TRUE(test_support::Logged(world).Contains("Continue Game!"));
  // The run goes on as soon as the ad closes; the log's handle is checked one frame later.
  world.Step(kFrame);
  EXPECT_FALSE(log);
  world.Run(1);
  EXPECT_FALSE(objects.Part(run::kReviveWindow).IsShown());
  EXPECT_GT(objects.character.Position().z, at.z + 1);
  EXPECT_TRUE(objects.op);
}

TEST_F(Revive, DecliningReloadsTheScene) {
  HitALog();
  Obj old_op = objects.op->Object();
  world.GetInput().Tap(objects.Part(run::kReviveWindow).Child(run::kDecline));
  // Two frames, so that both the tap and the reload it asks for are done before the old manager's
  // handle is checked.
  world.Step(kFrame);
  world.Step(kFrame);
  EXPECT_FALSE(old_op);
  EXPECT_EQ(world.TimeScale(), 1);
  auto fresh = run::FindRunObjects(world);
  ASSERT_TRUE(fresh.op);
  EXPECT_FALSE(PlayerSet::GameStart);
  EXPECT_TRUE(fresh.Part(run::kStartButton).IsShown());
}

// The reloaded menu shows what the declined run earned, once.
TEST_F(Revive, TheMenuAfterTheReloadShowsWhatTheRunEarned) {
  HitALog();
  // Read before declining, because the reload destroys the boat that holds these counts.
  const int fish = objects.boat->FishColecte, diamonds = objects.boat->DiomundColecte;
  const float distance = objects.character.Position().z;
  world.GetInput().Tap(objects.Part(run::kReviveWindow).Child(run::kDecline));
  for (int i = 0; i < 4; ++i) world.Step(kFrame);
  Obj panel = world.Find("LastRun");
  ASSERT_TRUE(panel) << "the last run's panel is shown on the menu";
  EXPECT_EQ(panel.Child("LastRunFish").Require<engine::Label>().text, std::to_string(fish));
  EXPECT_EQ(panel.Child("LastRunDiamonds").Require<engine::Label>().text, std::to_string(diamonds));
  // The farthest the boat got: where it stopped, or a little before a log threw it back.
  const std::string shown = panel.Child("LastRunDistance").Require<engine::Label>().text;
  ASSERT_TRUE(shown.ends_with(" m")) << shown;
  // stof reads the leading number and stops at the " m" checked above.
  EXPECT_NEAR(std::stof(shown), distance, 1.5f) << shown;
  EXPECT_GT(distance, 5) << "the boat went down the river before the log";
  // Reloaded again without a run, the menu has nothing to show.
  world.GetScenes().Load(kSinglePlayerScene);
  for (int i = 0; i < 4; ++i) world.Step(kFrame);
  EXPECT_FALSE(world.Find("LastRun"));
}

TEST_F(RunScene, WithoutAReadyAdTheSceneReloadsThreeSecondsAfterTheHit) {
  world.GetSettings().SetInt("Mode", 3);
  PressStart();
  Lay("Log Gates", objects.character.Position().z + 0.5f);
  ASSERT_TRUE(world.RunUntil([] { return !PlayerSet::GameStart; }, 5));
  Obj old_op = objects.op->Object();
  EXPECT_FALSE(objects.Part(run::kReviveWindow).IsShown());
  // 2.9 s and then 0.2 s bracket the delay: the old scene must still be there at 2.9 s and be gone
  // by 3.1 s.
  world.Run(2.9);
  EXPECT_TRUE(old_op);
  world.Run(0.2);
  EXPECT_FALSE(old_op);
}

// A scripted player: the same seed and the same steering make the same run.
struct Frame {
  float x, z, speed;
  int fish, segments;
  // Compares the floats exactly, with no tolerance, since a replay has to match to the last bit of
  // rounding.
  friend bool operator==(const Frame&, const Frame&) = default;
};

struct Played {
  std::vector<Frame> frames;
  std::vector<std::string> river;  // the segments laid, in order
};

// Each play has a world of its own, and the static PlayerSet is reset at both ends, so one play
// cannot colour the next. The wait before the tap is a fixed 2.5 s, which puts the start at the
// same moment each time.
Played PlaySeed(std::uint64_t seed) {
  PlayerSet::Reset();
  World world(engine::WorldOptions{.seed = seed});
  world.GetServices().Provide<cloud::DocumentStore>(std::make_shared<test_support::FakeDocumentStore>());
  world.GetServices().Provide<cloud::AuthService>(std::make_shared<test_support::FakeAuthService>());
  scenes::RegisterAll(world);
  world.GetScenes().Load(kSinglePlayerScene);
  world.Step(0);
  world.Run(2.5);  // the signed-out menu's overlay goes after 2 s
  auto objects = run::FindRunObjects(world);
  world.GetInput().Tap(objects.Part(run::kStartButton));
  world.Step(kFrame);
  world.CreateObject("Script").AddComponent<test_support::SteeringScript>([&](test_support::SteeringScript& s) {
    s.thumb = run::ThumbForMode(world, 0);
    s.cues = {{0, 0.3f}, {1, -0.3f}, {2, 0.2f}, {3, -0.2f}, {4, 0}};
  });
  Played played;
  auto& frames = played.frames;
  // At most 1200 frames, that is 20 s, and fewer if the run ends first.
  for (int i = 0; i < 60 * 20 && PlayerSet::GameStart; ++i) {
    world.Step(kFrame);
    frames.push_back({objects.character.Position().x, objects.character.Position().z, objects.boat->Speed,
                      objects.boat->FishColecte, static_cast<int>(objects.op->ENV_in_scene.size())});
  }
  // Older segments have already been removed, so their names are lost: of five laid, the first two
  // read "(gone)" and the last three carry names.
  for (Obj segment : objects.op->ENV_in_scene) played.river.push_back(segment ? segment.Name() : "(gone)");
  PlayerSet::Reset();
  return played;
}

TEST(RunReplay, ASeededRunReplaysExactly) {
  const Played a = PlaySeed(7), b = PlaySeed(7);
  // More than a second of play, so that the equality below is not between two empty or trivial
  // runs.
  ASSERT_GT(a.frames.size(), 60u);
  EXPECT_TRUE(a.frames == b.frames) << a.frames.size() << " frames vs " << b.frames.size();
  EXPECT_EQ(a.river, b.river);
  EXPECT_GT(a.frames.back().z, 32) << "into the first laid segment";
  ASSERT_GE(a.river.size(), 2u);
  const Played c = PlaySeed(8);
  // Rests on seeds 7 and 8 giving different rivers; a different number of segments laid is enough
  // to tell them apart.
  EXPECT_NE(a.river, c.river) << "another seed lays another river";
}

}  // namespace
}  // namespace run_test
