// The boat controller: steering by control mode, speed growth, lean, the
// harpoon boost, pickups, the run-ending hits, the profile credit and the revive.

#include <cmath>

#include "tests/game/run/run_rig.h"
#include "tests/support/log_recorder.h"

namespace run_test {
namespace {

// Adds joystick input to the run rig. The tests steer through a held joystick, through FirstMode
// or by writing Dirction, then advance the world clock and read the controller's own fields. Hits
// are made either by letting the boat reach an object or by calling hited directly.
class Boat : public RunRig {
 protected:
  // Holds a joystick at a sideways deflection `x`, as a thumb would.
  void Hold(Obj joystick, float x) {
    // The pointer goes down at the widget's centre first, so the move that follows is measured
    // from there: with x = 0.7 the handle is dragged 0.7 of its range and the controller reads
    // 0.7. The pointer is not released, so the deflection lasts through the frames that follow.
    auto& stick = joystick.Require<input::Joystick>();
    engine::Vec2 c = joystick.Require<engine::Widget>().Center();
    world.GetInput().PointerDown(c);
    world.GetInput().PointerMove({c.x + x * stick.handle_range, c.y});
  }
  Obj Stick(const char* name) { return world.Find("UI").Child(name); }
};

// One row of the mode table. A row whose held joystick does not belong to its mode expects 0,
// which shows that the other stick is ignored even while a thumb is on it.
struct ModeCase {
  int mode;
  const char* held;   // the joystick the thumb holds ("" none)
  float expected;     // the steering read
};

class BoatSteering : public Boat, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(BoatSteering, ReadsTheControlsOfTheStoredMode) {
  const ModeCase c = GetParam();
  SetMode(c.mode);
  StartRun();
  // Both joysticks are shown and held, so only the mode decides what is read.
  Stick("DynamicJoistick").Show();
  Stick("FixedJoistick").Show();
  if (std::string(c.held) != "") Hold(Stick(c.held), 0.7f);
  world.Run(1.0, 60);
  EXPECT_NEAR(boat->Dirction, c.expected, 1e-4);
  // A speed of at least 1.5 times the forward factor 3.5 covers about 5.25 in the second run here,
  // so a z above 4 proves full forward motion without steering.
  if (c.expected == 0) {
    EXPECT_NEAR(character.Position().x, 0, 1e-4) << "no steering: the boat runs straight";
    EXPECT_GT(character.Position().z, 4);
    EXPECT_GT(boat->Speed, 1.5f) << "the speeds still grow";
  } else {
    EXPECT_GT(character.Position().x, 0.5f);
  }
}

// Mode 0 reads the dynamic stick and mode 2 the fixed one. Modes 3 and 5 read neither, which is
// why other tests pick mode 3 when they want a straight run.
INSTANTIATE_TEST_SUITE_P(Modes, BoatSteering,
                         ::testing::Values(ModeCase{0, "DynamicJoistick", 0.7f}, ModeCase{2, "FixedJoistick", 0.7f},
                                           ModeCase{0, "FixedJoistick", 0}, ModeCase{2, "DynamicJoistick", 0},
                                           ModeCase{3, "DynamicJoistick", 0}, ModeCase{5, "FixedJoistick", 0}));

TEST_F(Boat, GameStartShowsTheControlsOfTheMode) {
  struct {
    int mode;
    bool dynamic, fixed;
  } cases[] = {{0, true, false}, {2, false, true}, {1, false, false}};
  for (auto c : cases) {
    SCOPED_TRACE(c.mode);
    // Both sticks are shown again before each call, so a stick found hidden afterwards was hidden
    // by GameStart and not left over from the previous row.
    Stick("DynamicJoistick").Show();
    Stick("FixedJoistick").Show();
    SetMode(c.mode);
    boat->GameStart();
    EXPECT_EQ(Stick("DynamicJoistick").IsShown(), c.dynamic);
    EXPECT_EQ(Stick("FixedJoistick").IsShown(), c.fixed);
  }
  // Mode 4 changes nothing.
  SetMode(4);
  // The last row, mode 1, left both sticks hidden, so this one must be shown again before mode 4
  // can be seen to leave it alone.
  Stick("DynamicJoistick").Show();
  boat->GameStart();
  EXPECT_TRUE(Stick("DynamicJoistick").IsShown());
}

TEST_F(Boat, DirectionButtonsLightTheirButtonWhileTheRunMoves) {
  SetMode(1);
  StartRun();
  struct {
    int dir;
    bool right, left;
  } cases[] = {{1, true, false}, {-1, false, true}, {0, false, false}};
  // The row order matters: 0 comes after -1, so it also checks that the left button goes dark
  // again when the direction is released.
  for (auto c : cases) {
    SCOPED_TRACE(c.dir);
    boat->FirstMode(c.dir);
    world.Step(1.0 / 60);
    EXPECT_EQ(right_button->GetBool("Press"), c.right);
    EXPECT_EQ(left_button->GetBool("Press"), c.left);
    EXPECT_FLOAT_EQ(boat->Dirction, static_cast<float>(c.dir));
  }
}

TEST_F(Boat, NothingMovesOrGrowsBeforeTheStart) {
  boat->FirstMode(1);
  world.Run(3, 50);
  EXPECT_EQ(character.Position().x, 0);
  EXPECT_EQ(character.Position().z, 0);
  EXPECT_FLOAT_EQ(boat->Speed, 1.5f);
  EXPECT_FLOAT_EQ(boat->SpeedRotation, 2.0f);
}

// After 10 s Speed is 1.5 + 0.16 = 1.66 and SpeedRotation is 2.0 + 0.05 = 2.05. Mode 3 reads no
// joystick, so the boat stays on its axis and the whole distance, 3.5 x 15.8 = 55.3, shows up in
// z.
TEST_F(Boat, SpeedsGrowWhileTheRunMovesAndTheBoatGoesForwardBySpeed) {
  SetMode(3);
  StartRun();
  world.Run(10, 50);
  EXPECT_NEAR(boat->Speed, 1.5f + 10 * 0.016f, 2e-3);
  EXPECT_NEAR(boat->SpeedRotation, 2.0f + 10 * 0.005f, 2e-3);
  // z = integral of Speed x 3.5: 3.5 x (1.5 x 10 + 0.016 x 100 / 2).
  EXPECT_NEAR(character.Position().z, 3.5f * (15 + 0.8f), 0.3f);
}

// The blend value is 0.5 when upright and mirrors around it: 0.067 for right and 0.933 for left
// add up to 1. The rows share one boat, so the last one has to swing from 25 degrees to -25, read
// back as 335, within its 4 s.
TEST_F(Boat, LeansIntoTheTurn) {
  struct {
    int dir;
    float bending;
  } cases[] = {{0, 0.5f}, {1, 0.067f}, {-1, 0.933f}};
  for (auto c : cases) {
    SCOPED_TRACE(c.dir);
    boat->FirstMode(c.dir);
    world.Run(4, 60);  // the heading settles at dir x 25 degrees
    world.Step(1.0 / 60);
    EXPECT_NEAR(boat->bending, c.bending, 0.01f);
    EXPECT_NEAR(boat->CharacterAnimaton->GetFloat("Blend"), c.bending, 0.01f);
    EXPECT_NEAR(character.EulerAngles().y, c.dir == 0 ? 0 : c.dir > 0 ? 25 : 335, 0.5f);
  }
}

TEST_F(Boat, SidewaysMovementFollowsTheSteeringInTheBoatsOwnFrame) {
  SetMode(3);
  StartRun();
  world.Step(0.02);  // a frame sets the sideways factor
  ASSERT_NEAR(boat->RotationFactor(), boat->SpeedRotation * 0.65f, 1e-3);
  const float factor = boat->RotationFactor();
  // Written straight into the field: mode 3 reads no joystick that would replace it. With a factor
  // of 2.0 x 0.65 = 1.3, one step of 0.02 s moves the boat about 2.3 x 1.3 x 0.02 = 0.06 sideways.
  boat->Dirction = 1;
  world.Step(0.02);
  // One physics step, heading still about 0: sideways = 1 x 2.3 x factor x 0.02.
  EXPECT_NEAR(character.Position().x, 2.3f * factor * 0.02f, 0.005f);
}

class BoostLength : public Boat, public ::testing::WithParamInterface<int> {};

// Runs the same boost at several frame rates, so a length counted in frames instead of seconds
// would fail. The harpoon lies at z = 50, out of reach, and is taken by the direct call.
TEST_P(BoostLength, AHarpoonBoostsForAboutFourAndAHalfSeconds) {
  const int fps = GetParam();
  Obj harp = Thing("Harp", "Harp", {0, 0, 50});
  boat->HarpTake(harp);
  EXPECT_FALSE(harp.IsShown());
  EXPECT_EQ(boat->HarpTakedSound->Plays(), 1);
  EXPECT_TRUE(boat->HarpTakeEffect->IsPlaying());
  double boosted_for = 0;
  // The loop leaves before updating boosted_for, so that variable holds the last moment the boost
  // was still on. The 10 s cap keeps a boost that never ends from hanging the test; it would then
  // fail the upper bound.
  while (world.GetTime().time < 10) {
    world.Step(1.0 / fps);
    if (!boat->Boosted()) break;
    EXPECT_FLOAT_EQ(boat->SpeedFactor(), 2);
    // While the forward factor doubles, the turning factor drops from 0.65 to 0.4 of
    // SpeedRotation, from 1.3 to 0.8 at the starting value of 2.0.
    EXPECT_FLOAT_EQ(boat->RotationFactor(), boat->SpeedRotation * 0.4f);
    EXPECT_TRUE(boat->BoostEffect->IsPlaying());
    boosted_for = world.GetTime().time;
  }
  EXPECT_GE(boosted_for, 4.45);
  EXPECT_LE(boosted_for, 4.65);
  EXPECT_FLOAT_EQ(boat->SpeedFactor(), 1);
  EXPECT_FLOAT_EQ(boat->RotationFactor(), boat->SpeedRotation * 0.65f);
  EXPECT_FALSE(boat->BoostEffect->IsPlaying());
  world.Step(1.0 / fps);
  EXPECT_FALSE(boat->CameraAnimaton->GetBool("Boost"));
}

INSTANTIATE_TEST_SUITE_P(FrameRates, BoostLength, ::testing::Values(30, 60, 120));

// Taken 2 s into the first boost, the second harpoon must give a full 4.55 s again. Ignoring it
// would leave about 2.55 s, and adding the two together would give about 7.1 s.
TEST_F(Boat, ASecondHarpoonRestartsTheBoost) {
  boat->HarpTake(Thing("Harp", "Harp", {0, 0, 50}));
  world.Run(2, 60);
  boat->HarpTake(Thing("Harp2", "Harp", {0, 0, 60}));
  const double second = world.GetTime().time;
  world.RunUntil([&] { return !boat->Boosted(); }, 10, 60);
  EXPECT_NEAR(world.GetTime().time - second, 4.55, 0.1);
}

TEST_F(Boat, FishAndDiamondsAreCountedShownAndHidden) {
  StartRun();
  Obj fish1 = Thing("Fish", "Fish", {0, 0.4f, 2}), fish2 = Thing("Fish", "Fish", {0, 0.4f, 4});
  Obj diamond = Thing("Dimound", "Dimound", {0, 0.4f, 6});
  // The three pickups lie in line at z = 2, 4 and 6, so once the diamond is hidden the boat has
  // already passed both fish.
  world.RunUntil([&] { return !diamond.IsShown(); }, 5, 60);
  EXPECT_FALSE(fish1.IsShown());
  EXPECT_FALSE(fish2.IsShown());
  EXPECT_EQ(boat->FishColecte, 2);
  EXPECT_EQ(boat->DiomundColecte, 1);
  EXPECT_EQ(fish_label->text, "2");
  EXPECT_EQ(diamond_label->text, "1");
  EXPECT_EQ(boat->FishTakedSound->Plays(), 3) << "the fish sound also serves diamonds";
  EXPECT_EQ(boat->FishTakeEffect->Restarts(), 3);
  EXPECT_EQ(test_support::Logged(world).Count("Fish"), 2u);
  EXPECT_EQ(test_support::Logged(world).Count("Dimound"), 1u);
}

// The profile starts with 10 fish and the run brings 4, so 14 are written. The two waits, 2.9 s
// and then 0.2 s, put the reload between 2.9 s and 3.1 s after the hit.
TEST_F(Boat, ARoadblockWithoutAReadyAdEndsTheRunAndReloadsThreeSecondsLater) {
  db->UpdateInfo->ID = "u1";
  db->UpdateInfo->Fish = 10;
  StartRun();
  boat->FishColecte = 4;
  boat->DiomundColecte = 1;
  Obj log = Thing("Log", "roadblock", {0, 0.5f, 3}, {3, 1, 0.8f});
  world.RunUntil([] { return !PlayerSet::GameStart; }, 3, 60);
  EXPECT_EQ(boat->HitBy(), log);
  EXPECT_TRUE(dispatch->hit);
  EXPECT_TRUE(boat->CharacterAnimaton->GetBool("Die"));
  EXPECT_TRUE(boat->BoatAnimaton->GetBool("OverTurned"));
  EXPECT_TRUE(boat->ShadowAnimaton->GetBool("die"));
  EXPECT_LT(boat->music->pitch, 1.0f);
  EXPECT_EQ(db->writes, 1);
  EXPECT_EQ(db->written.Fish, 14);
  EXPECT_EQ(db->written.Diamond, 1);
  EXPECT_FALSE(revive.IsShown());
  const float z = character.Position().z;
  world.Run(2.9, 60);
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(character.Position().z, z) << "the boat stops";
  world.Run(0.2, 60);
  EXPECT_EQ(loads, 1);
}

TEST_F(Boat, ASignedOutPlayersRunGoesIntoTheEmptyWorkingCopyOnly) {
  StartRun();
  boat->FishColecte = 3;
  // The log lies at z = 30, away from the boat: hited works on the object it is given and needs no
  // contact. Without an ID the fish are still added to UpdateInfo, but nothing is written.
  boat->hited(Thing("Log", "roadblock", {0, 0, 30}));
  EXPECT_EQ(db->UpdateInfo->Fish, 3);
  EXPECT_EQ(db->writes, 0);
}

// A side hit differs from a roadblock in two ways: the 5 fish are not credited even though an ID
// is set, and a ready ad does not bring up the offer. Time keeps running, so the 3 s reload
// follows as usual.
TEST_F(Boat, ASideHitEndsTheRunWithoutCreditOrRevive) {
  db->UpdateInfo->ID = "u1";
  op->Ad_rewoarded_Ready = true;
  StartRun();
  boat->FishColecte = 5;
  Thing("Bank", "side", {0, 0.5f, 2});
  world.RunUntil([] { return !PlayerSet::GameStart; }, 3, 60);
  EXPECT_TRUE(boat->BoatAnimaton->GetBool("OverTurned"));
  EXPECT_EQ(db->writes, 0);
  EXPECT_EQ(db->UpdateInfo->Fish, 0);
  EXPECT_FALSE(revive.IsShown());
  EXPECT_EQ(world.TimeScale(), 1);
  world.Run(3.1, 60);
  EXPECT_EQ(loads, 1);
}

TEST_F(Boat, AHitWithAReadyAdFreezesTheGameAndOffersTheRevive) {
  op->Ad_rewoarded_Ready = true;
  StartRun();
  boat->hited(Thing("Log", "roadblock", {0, 0, 30}));
  EXPECT_TRUE(revive.IsShown());
  EXPECT_EQ(world.TimeScale(), 0);
  world.Run(10, 60);
  EXPECT_EQ(loads, 0) << "no reload while the offer stands";
}

TEST_F(Boat, ARevivedRunGoesOnAtTimeScaleOneWithoutItsRoadblock) {
  op->Ad_rewoarded_Ready = true;
  SetMode(3);
  StartRun();
  boat->FishColecte = 2;
  world.Run(1, 60);
  const float speed = boat->Speed;
  // Placed relative to the boat, which has already travelled for a second at this point.
  Obj log = Thing("Log", "roadblock", {0, 0.5f, character.Position().z + 2}, {3, 1, 0.8f});
  world.RunUntil([] { return !PlayerSet::GameStart; }, 3, 60);
  ASSERT_EQ(world.TimeScale(), 0);
  const Vec3 at = character.Position();

  boat->continue_game();  // no reward yet: nothing happens
  EXPECT_FALSE(PlayerSet::GameStart);
  EXPECT_FALSE(test_support::Logged(world).Contains("Continue Game!"));

  // The order is required: continue_game does nothing until AdShow has brought the reward, as the
  // call just above shows.
  boat->AdShow();
  boat->continue_game();
  EXPECT_TRUE(test_support::Logged(world).Contains("Continue Game!"));
  EXPECT_TRUE(PlayerSet::GameStart);
  EXPECT_EQ(world.TimeScale(), 1);
  EXPECT_FALSE(boat->BoatAnimaton->GetBool("OverTurned"));
  EXPECT_TRUE(revive.Require<ShowAndHideWindows>().an->GetBool("Hide"));
  // The window's Hide flag is set at once, but the window itself needs this time to disappear.
  // Meanwhile the boat covers at least 0.6 x 3.5 x 1.5, about 3.1, well over the 1 demanded below.
  // A handle to a destroyed object tests false, hence the check on log.
  world.Run(0.6, 60);
  EXPECT_FALSE(log) << "the roadblock is gone";
  EXPECT_FALSE(revive.IsShown());
  EXPECT_GE(boat->Speed, speed) << "speeds are kept";
  EXPECT_EQ(boat->FishColecte, 2);
  EXPECT_GT(character.Position().z, at.z + 1) << "the boat goes on from where it was";
  EXPECT_EQ(loads, 0);
}

// The first hit writes 10 + 3 = 13 and the second adds only 5 - 3 = 2, giving 15. Crediting the
// full count again would give 18 fish, and 2 diamonds instead of 1.
TEST_F(Boat, ASecondHitAfterARevivesCreditsOnlyWhatWasCollectedSinceTheFirst) {
  db->UpdateInfo->ID = "u1";
  db->UpdateInfo->Fish = 10;
  op->Ad_rewoarded_Ready = true;
  StartRun();
  boat->FishColecte = 3;
  boat->DiomundColecte = 1;
  boat->hited(Thing("Log", "roadblock", {0, 0, 30}));
  boat->AdShow();
  boat->continue_game();
  boat->FishColecte = 5;  // two more after the revive
  boat->DiomundColecte = 1;
  op->Ad_rewoarded_Ready = false;
  boat->hited(Thing("Log2", "roadblock", {0, 0, 40}));
  EXPECT_EQ(db->writes, 2);
  EXPECT_EQ(db->written.Fish, 10 + 5) << "the profile gains what the run collected, once";
  EXPECT_EQ(db->written.Diamond, 1);
  world.Run(3.1, 60);
  EXPECT_EQ(loads, 1);
}

// What counts as already credited must move on only when a credit really happens. The offline hit
// leaves it at 0, so the next hit writes all 4 fish; had it moved to 3, just 1 would arrive.
TEST_F(Boat, PickupsOfAHitThatCouldNotBeCreditedGoInWithTheNextHit) {
  db->UpdateInfo->ID = "u1";
  op->Ad_rewoarded_Ready = true;
  StartRun();
  boat->FishColecte = 3;
  db->_conn = false;  // offline: the first hit credits nothing
  boat->hited(Thing("Log", "roadblock", {0, 0, 30}));
  EXPECT_EQ(db->writes, 0);
  db->_conn = true;
  boat->AdShow();
  boat->continue_game();
  boat->FishColecte = 4;
  op->Ad_rewoarded_Ready = false;
  boat->hited(Thing("Log2", "roadblock", {0, 0, 40}));
  EXPECT_EQ(db->writes, 1);
  EXPECT_EQ(db->written.Fish, 4);
}

TEST_F(Boat, DecliningTheReviveReloadsAtOnceAtTimeScaleOne) {
  op->Ad_rewoarded_Ready = true;
  StartRun();
  boat->hited(Thing("Log", "roadblock", {0, 0, 30}));
  ASSERT_EQ(world.TimeScale(), 0);
  // Declining skips the 3 s wait of an ordinary ending: a single frame is enough for the load.
  boat->ReloadScence();
  EXPECT_EQ(world.TimeScale(), 1);
  world.Step(1.0 / 60);
  EXPECT_EQ(loads, 1);
}

TEST_F(Boat, AHitWithAMissingReferenceEndsSilently) {
  boat->db = nullptr;  // the guarded block stops at its first step
  StartRun();
  boat->hited(Thing("Log", "roadblock", {0, 0, 30}));
  // The database step comes before the run is ended, so stopping there leaves the run flag set and
  // the boat upright.
  EXPECT_TRUE(PlayerSet::GameStart);
  EXPECT_FALSE(boat->BoatAnimaton->GetBool("OverTurned"));
}

}  // namespace
}  // namespace run_test
