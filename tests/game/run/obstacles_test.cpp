// Obstacles and pickups: the trigger dispatch (run and online), the segment
// trigger, the road-rock trigger, diamond and harpoon spots, buffalo,
// flamingos, the scenery reveal and the fixed-pose components.

#include <map>

#include "game/shell/race_hooks.h"
#include "game/run/CreateSecne.h"
#include "game/run/Flamingo_Script.h"
#include "game/run/IsThereADimound.h"
#include "game/run/Rosary.h"
#include "game/run/buffalo.h"
#include "game/run/delete_a_s.h"
#include "game/run/detect_player.h"
#include "game/run/harp_propelty.h"
#include "game/run/lidar_leaser.h"
#include "game/run/moving_coines.h"
#include "game/run/rockroad.h"
#include "game/run/vorkan_script.h"
#include "game/shell/set_all_enabile.h"
#include "tests/game/run/run_rig.h"
#include "tests/support/log_recorder.h"

namespace run_test {
namespace {

class Obstacles : public RunRig {};

// One contact and everything it may change: the pickup counts, the boost, the end of the run, and
// whether the touched object is hidden. An empty logged string skips the log check.
struct TagCase {
  const char* tag;
  const char* logged;  // "" none
  int fish, diamonds;
  bool boosted, ended, hidden;
};

class Dispatch : public Obstacles, public ::testing::WithParamInterface<TagCase> {};

TEST_P(Dispatch, TurnsAContactIntoAPickupOrAHit) {
  const TagCase c = GetParam();
  StartRun();
  Obj other = Thing("Other", c.tag, {0, 0, 20});
  // The handler is called directly, so the result depends on the tag alone and not on the boat
  // reaching the object.
  dispatch->OnTriggerEnter(other);
  EXPECT_EQ(boat->FishColecte, c.fish);
  EXPECT_EQ(boat->DiomundColecte, c.diamonds);
  EXPECT_EQ(boat->BoostTimer > 0, c.boosted);
  EXPECT_EQ(!PlayerSet::GameStart, c.ended);
  EXPECT_EQ(!other.IsShown(), c.hidden);
  if (*c.logged) {
    EXPECT_TRUE(test_support::Logged(world).Contains(c.logged));
  }
  // Only a roadblock sets the hit flag. A "side" contact also ends the run but must leave the flag
  // false, so the flag cannot stand in for the end of the run.
  EXPECT_EQ(dispatch->hit, std::string(c.tag) == "roadblock");
}

// Water and Plants are the cases where nothing may change. The diamond spots rely on the Water
// row, since a spot without a diamond carries that tag.
INSTANTIATE_TEST_SUITE_P(Tags, Dispatch,
                         ::testing::Values(TagCase{"Fish", "Fish", 1, 0, false, false, true},
                                           TagCase{"Dimound", "Dimound", 0, 1, false, false, true},
                                           TagCase{"Harp", "Harp", 0, 0, true, false, true},
                                           TagCase{"roadblock", "", 0, 0, false, true, false},
                                           TagCase{"side", "", 0, 0, false, true, false},
                                           TagCase{"Water", "", 0, 0, false, false, false},
                                           TagCase{"Plants", "", 0, 0, false, false, false}));

TEST_F(Obstacles, TheRoadblockThatEndsTheRunIsRemembered) {
  StartRun();
  Obj log = Thing("Log", "roadblock", {0, 0, 20});
  dispatch->OnTriggerEnter(log);
  EXPECT_EQ(boat->HitBy(), log);
}

TEST_F(Obstacles, AWaterSpotCannotBeCollected) {
  StartRun();
  // The spot lies 2 ahead on the boat's axis and the world runs for a second, so this goes through
  // the running game instead of a direct call to the dispatch.
  Thing("Spot", "Water", {0, 0.4f, 2});
  world.Run(1, 60);
  EXPECT_EQ(boat->DiomundColecte, 0);
}

// Writes each call down as text, so one vector comparison checks which method ran, with what
// argument, and that nothing else was called. A side contact, for example, gives "Hitted side".
class RacerMe : public RacerHooks {
 public:
  std::vector<std::string> calls;
  void Hitted(std::string kind) override { calls.push_back("Hitted " + kind); }
  void Harp(Obj) override { calls.push_back("Harp"); }
  void Fish(Obj) override { calls.push_back("Fish"); }
};

class RacerAnemy : public OpponentHooks {};

// Adds the two online racers to the rig. The local one sits on the boat itself, the opponent on an
// object of its own, and the dispatch holds a reference to both.
class OnlineDispatch : public Obstacles {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because character and dispatch, used below, are created
    // by it.
    Obstacles::SetUp();
    PlayerSet::MuiltyPlayerStart = true;
    me = character.AddComponent<RacerMe>();
    engine::Obj copy = world.CreateObject("Anemy");
    anemy = copy.AddComponent<RacerAnemy>();
    anemy->FishTake = copy.AddComponent<engine::AudioSource>();
    dispatch->MeScript = me;
    dispatch->AnemyScript = anemy;
  }
  Ref<RacerMe> me;
  Ref<RacerAnemy> anemy;
};

TEST_F(OnlineDispatch, TheLocalRacersContactsGoToItsRacer) {
  const std::pair<const char*, const char*> cases[] = {
      {"roadblock", "Hitted roadblock"}, {"side", "Hitted side"}, {"Harp", "Harp"}, {"Fish", "Fish"}};
  for (auto [tag, call] : cases) {
    SCOPED_TRACE(tag);
    // Cleared on each pass, so the comparison expects exactly one call for the current tag and not
    // a growing list.
    me->calls.clear();
    dispatch->OnTriggerEnter(Thing("Other", tag, {0, 0, 20}));
    EXPECT_EQ(me->calls, std::vector<std::string>{call});
  }
  EXPECT_TRUE(dispatch->hit);
  EXPECT_EQ(boat->FishColecte, 0) << "the boat controller is not used online";
}

TEST_F(OnlineDispatch, ADiamondDoesNothingOnline) {
  Obj diamond = Thing("Dimound", "Dimound", {0, 0, 20});
  dispatch->OnTriggerEnter(diamond);
  EXPECT_TRUE(me->calls.empty());
  EXPECT_TRUE(diamond.IsShown());
  EXPECT_EQ(boat->DiomundColecte, 0);
}

TEST_F(OnlineDispatch, TheOpponentsBoatTakesPickupsAway) {
  // Disabling the local racer's component makes the dispatch treat the contact as the opponent's.
  // Pickups then only vanish, and neither the racer's methods nor the hit flag may react.
  me->SetEnabled(false);
  Obj fish = Thing("Fish", "Fish", {0, 0, 20}), harp = Thing("Harp", "Harp", {0, 0, 30});
  dispatch->OnTriggerEnter(fish);
  dispatch->OnTriggerEnter(harp);
  dispatch->OnTriggerEnter(Thing("Log", "roadblock", {0, 0, 40}));
  EXPECT_FALSE(fish.IsShown());
  EXPECT_FALSE(harp.IsShown());
  // Both a fish and a harpoon were taken, yet the count is 1, so the harpoon must not play this
  // sound.
  EXPECT_EQ(anemy->FishTake->Plays(), 1) << "the opponent's fish sound";
  EXPECT_TRUE(me->calls.empty());
  EXPECT_FALSE(dispatch->hit);
}

TEST_F(Obstacles, AnAnimalVolumeWakesTheBuffaloOrAimsTheCreatureOnce) {
  Obj buffalo_object = world.CreateObject("Buffalo");
  buffalo_object.AddComponent<engine::Animator>();
  auto walker = buffalo_object.AddComponent<buffalo>();
  // Animal turns the trigger into a sensing volume, and the second flag picks what it acts on:
  // Bufflo sets Walk on the buffalo, Vorkan gives the creature its target.
  auto buffalo_sense = world.CreateObject("Sense").AddComponent<Hit_Trigger>([&](Hit_Trigger& h) {
    h.Animal = true;
    h.Bufflo = true;
    h.BuffloAnimator = walker;
  });
  buffalo_sense->OnTriggerEnter(Thing("Log", "roadblock", {0, 0, 50}));
  EXPECT_FALSE(walker->Walk);
  buffalo_sense->OnTriggerEnter(character);
  EXPECT_TRUE(walker->Walk);
  EXPECT_EQ(boat->FishColecte, 0);

  Obj creature = world.CreateObject("Vorkan");
  creature.Hide();
  auto v = creature.AddComponent<vorkan_script>();
  auto creature_sense = world.CreateObject("Sense").AddComponent<Hit_Trigger>([&](Hit_Trigger& h) {
    h.Animal = true;
    h.Vorkan = true;
    h.VorkanScript = v;
  });
  // A second object that also carries the Player tag. If later entries were accepted, the creature
  // would switch targets whenever another racer came near.
  Obj other_racer = Thing("Racer", "Player", {3, 0, 0});
  creature_sense->OnTriggerEnter(character);
  creature_sense->OnTriggerEnter(other_racer);
  EXPECT_EQ(v->player, character) << "only the first entry aims the creature";
  // An animal's volume never collects: a fish entering it stays.
  Obj fish = Thing("Fish", "Fish", {0, 0, 60});
  creature_sense->OnTriggerEnter(fish);
  EXPECT_TRUE(fish.IsShown());
}

TEST_F(Obstacles, ARoadblockReachingTheKeelEndsTheRunWithoutRevive) {
  // An ad is ready, which elsewhere makes a revive possible. Setting it here shows that the keel
  // hit rules the revive out by itself, and not for want of an ad.
  op->Ad_rewoarded_Ready = true;
  StartRun();
  auto keel = world.CreateObject("Keel", character).AddComponent<rockroad>([&](rockroad& r) { r.boat_script = boat; });
  // A fish touches the keel first, to show that contacts other than a roadblock leave the run
  // going.
  keel->OnTriggerEnter(Thing("Fish", "Fish", {0, 0, 9}));
  EXPECT_TRUE(PlayerSet::GameStart);
  keel->OnTriggerEnter(Thing("Rock", "roadblock", {0, -0.5f, 9}));
  EXPECT_TRUE(boat->roadblock);
  EXPECT_FALSE(PlayerSet::GameStart);
  EXPECT_FALSE(revive.IsShown());
  // With no revive on offer the scene reloads by itself, and 3.1 s is long enough for exactly one
  // load to be counted.
  world.Run(3.1, 60);
  EXPECT_EQ(loads, 1);
}

TEST_F(Obstacles, TheSegmentTriggerLaysTheNextSegmentOncePerEntry) {
  op->Environments = {{"Seg", [](World& w) { return w.CreateObject("Seg"); }}};
  StartRun();
  SetMode(3);
  Obj trigger = Thing("SegmentTrigger", "Untagged", {0, 0.5f, 6}, {8, 3, 0.4f});
  trigger.AddComponent<CreateSecne>();
  world.RunUntil([&] { return op->ENV_in_scene.size() == 1; }, 4, 60);
  // The run above may stop at its time limit with nothing laid, so the count must be asserted
  // before the first element is read.
  ASSERT_EQ(op->ENV_in_scene.size(), 1u);
  // Created 31.1 ahead of the boat (point 19.3 + 11.8), on the river's axis.
  const Vec3 at = op->ENV_in_scene[0].Position();
  // The tolerance of 0.5 covers the boat's movement: the segment was placed from its position at
  // the moment of entry, while forword is read after the run has stopped.
  EXPECT_NEAR(at.z, op->forword + 31.1f, 0.5f);
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.y, 0);
  world.Run(2, 60);  // through the trigger and beyond
  EXPECT_EQ(op->ENV_in_scene.size(), 1u);
  // Something that is not the boat does not lay segments.
  trigger.Require<CreateSecne>().OnTriggerEnter(Thing("Log", "roadblock", {0, 0, 6}));
  EXPECT_EQ(op->ENV_in_scene.size(), 1u);
}

TEST_F(Obstacles, AboutOneDiamondSpotInFiveShowsItsDiamond) {
  int shown = 0;
  std::vector<Ref<IsThereADimound>> spots;
  std::vector<Obj> diamonds;
  for (int i = 0; i < 1000; ++i) {
    Obj spot = world.CreateObject("Spot");
    Obj diamond = world.CreateObject("Dimound", spot), marker = world.CreateObject("Marker", spot);
    diamond.SetTag("Dimound");
    auto col = diamond.AddComponent<engine::BoxVolume>();
    spots.push_back(spot.AddComponent<IsThereADimound>([&](IsThereADimound& d) {
      d._objects = {diamond, marker};
      d._col = col;
    }));
    diamonds.push_back(diamond);
  }
  // One frame is enough for every spot to decide. The loop below then reads the diamond's
  // visibility and expects the marker, the volume and the spot's tag to agree with it.
  world.Step(1.0 / 60);
  for (std::size_t i = 0; i < spots.size(); ++i) {
    Obj spot = spots[i]->Object();
    Obj diamond = diamonds[i];
    const bool has = diamond.IsShown();
    EXPECT_EQ(spot.Child("Marker").IsShown(), has);
    EXPECT_EQ(diamond.Require<engine::BoxVolume>().Enabled(), has);
    // A spot without a diamond is tagged Water, which the dispatch ignores, so touching it gives
    // the player nothing.
    EXPECT_EQ(spot.Tag(), has ? "Untagged" : "Water");
    shown += has;
  }
  // With 1000 spots at a chance of 0.2 the mean is 200 and the standard deviation about 12.6. The
  // margin of 45 is about 3.5 deviations, wide enough for chance but not for a different rate.
  EXPECT_NEAR(shown, 200, 45);
}

TEST_F(Obstacles, AboutFourHarpoonSpotsInFiveCarryAHarpoon) {
  engine::Template harp{"Harp", [](World& w) {
                          Obj h = w.CreateObject("Harp");
                          h.SetTag("Harp");
                          h.SetLocalPosition({0, 0.5f, 0});
                          return h;
                        }};
  std::vector<Obj> spots;
  for (int i = 0; i < 500; ++i) {
    Obj spot = world.CreateObject("HarpSpot");
    // Each spot gets its own z, so the comparison below would notice a harpoon left at the origin
    // or attached to the wrong spot.
    spot.SetPosition({0, 0, static_cast<float>(i)});
    spot.AddComponent<harp_propelty>([&](harp_propelty& h) { h.Harpcoine = harp; });
    spots.push_back(spot);
  }
  world.Step(1.0 / 60);
  int carried = 0;
  for (Obj spot : spots) {
    Obj h = spot.Child("Harp");
    if (!h) continue;
    ++carried;
    EXPECT_NEAR(h.Position().y, 0.5f, 1e-5) << "placed under its spot";
    EXPECT_NEAR(h.Position().z, spot.Position().z, 1e-5);
  }
  // 500 spots at a chance of 0.8 give a mean of 400 and a standard deviation of about 9, so a
  // margin of 40 leaves ample room for chance.
  EXPECT_NEAR(carried, 400, 40);
}

TEST_F(Obstacles, AnOffLineBuffaloWalksAtTheRunsBuffaloSpeedAwakeOrNot) {
  op->BuffaloSpeed = 1.2f;
  Obj animal = world.CreateObject("Buffalo");
  animal.SetEulerAngles({0, 90, 0});  // walks toward +x
  auto an = animal.AddComponent<engine::Animator>();
  auto walker = animal.AddComponent<buffalo>();
  world.Run(2, 50);
  const float x = animal.Position().x;
  // The distance is bounded and not exact: 2 s at 1.2, scaled by 0.9 to 1.7 with 0.1 of slack,
  // gives a range from 2.06 to 4.18.
  EXPECT_GT(x, 2 * 1.2f * 0.9f - 0.1f);
  EXPECT_LT(x, 2 * 1.2f * 1.7f + 0.1f);
  EXPECT_FALSE(an->GetBool("walk")) << "moving without its walking animation";
  EXPECT_FLOAT_EQ(walker->speed, 1.2f);
  // Offline, Walk controls only the animation. The buffalo has already covered its distance
  // without it.
  walker->Walk = true;
  world.Step(0.02);
  EXPECT_TRUE(an->GetBool("walk"));
}

TEST_F(Obstacles, AnOnlineBuffaloStandsUntilWokenThenWalksAtOnePointThree) {
  Obj animal = world.CreateObject("Buffalo");
  animal.AddComponent<engine::Animator>();
  auto walker = animal.AddComponent<buffalo>([](buffalo& b) { b.IsOnline = true; });
  world.Run(2, 50);
  EXPECT_EQ(animal.Position().z, 0);
  walker->Walk = true;
  // This first frame after waking only takes up the new speed, so the position must still be
  // exactly 0. Measuring distance starts with the run that follows.
  world.Step(0.02);
  EXPECT_EQ(animal.Position().z, 0) << "the woken speed applies from the next frame";
  world.Run(1, 50);
  EXPECT_FLOAT_EQ(walker->speed, 1.3f);
  // One second at 1.3, with the same factors of 0.9 to 1.7 and a slack of 0.05, allows about 1.12
  // to 2.26.
  EXPECT_GT(animal.Position().z, 1.3f * 0.9f - 0.05f);
  EXPECT_LT(animal.Position().z, 1.3f * 1.7f + 0.05f);
}

// still_fly selects the bird that holds its flying pose from the start. by_detector selects
// whether the detector starts the flight or the test calls fly itself; both ways must give the
// same flight.
struct FlightCase {
  bool still_fly;
  bool by_detector;
};

class Flight : public Obstacles, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(Flight, AFlamingoFliesOffAndIsGoneFiveSecondsLater) {
  const FlightCase c = GetParam();
  Obj bird = world.CreateObject("Flamingo");
  auto an = bird.AddComponent<engine::Animator>();
  auto script = bird.AddComponent<Flamingo_Script>([&](Flamingo_Script& f) {
    f.an = an;
    f.still_fly = c.still_fly;
  });
  auto detector = world.CreateObject("FlamingoSense").AddComponent<detect_player>([&](detect_player& d) { d.flamingo = script; });
  world.Run(1, 60);
  EXPECT_EQ(bird.Position(), (Vec3{0, 0, 0}));
  EXPECT_EQ(an->GetBool("Fly"), c.still_fly) << "a still-flying flamingo keeps the pose";
  // The detector must ignore anything but the boat. This comes before the start time is taken, so
  // a false start would show in Flying.
  detector->OnTriggerEnter(Thing("Log", "roadblock", {0, 0, 80}));
  EXPECT_FALSE(script->Flying());
  const double start = world.GetTime().time;
  if (c.by_detector) detector->OnTriggerEnter(character);
  else script->fly();
  EXPECT_TRUE(an->GetBool("Fly"));
  world.Run(1, 60);
  const Vec3 p = bird.Position();
  // After one second the ordinary bird is 2.5 ahead and 3 up, while the still-flying one is 3
  // ahead and has not climbed.
  EXPECT_NEAR(p.z, c.still_fly ? 3 : 2.5f, 0.1f);
  EXPECT_NEAR(p.y, c.still_fly ? 0 : 3, 0.1f);
  world.RunUntil([&] { return !bird; }, 6, 60);
  // The five seconds count from the start of the flight and include the second already run above.
  // The tolerance is one frame, since removal can only be seen at a frame's end.
  EXPECT_NEAR(world.GetTime().time - start, 5.0, 1.0 / 60 + 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Flight,
                         ::testing::Values(FlightCase{false, true}, FlightCase{true, true}, FlightCase{false, false}));

TEST_F(Obstacles, SceneryAppearsWhenReachedAndGoesWhenLeft) {
  auto reveal = world.CreateObject("Scenery", character).AddComponent<delete_a_s>();
  Obj holder = Thing("Plants", "Plants", {0, 0, 10});
  Obj plants = world.CreateObject("plants", holder);
  holder.AddComponent<set_all_enabile>([&](set_all_enabile& s) { s.plants = plants; });
  // The first frame hides the plants, so their showing up later is the work of the reveal volume.
  world.Step(1.0 / 60);
  EXPECT_FALSE(plants.IsShown());
  reveal->OnTriggerEnter(Thing("Log", "roadblock", {0, 0, 80}));
  EXPECT_FALSE(test_support::Logged(world).Contains("ss run"));
  reveal->OnTriggerEnter(holder);
  EXPECT_TRUE(test_support::Logged(world).Contains("ss run"));
  EXPECT_TRUE(plants.IsShown());
  EXPECT_EQ(reveal->ss, holder);
  // Something other than the scenery leaves the volume first. The holder must survive that, and go
  // only when it leaves itself.
  reveal->OnTriggerLeave(Thing("Fish", "Fish", {0, 0, 80}));
  world.Step(1.0 / 60);
  EXPECT_TRUE(holder);
  reveal->OnTriggerLeave(holder);
  world.Step(1.0 / 60);
  EXPECT_FALSE(holder);
}

TEST_F(Obstacles, FixedPoseComponents) {
  // The rosary keeps its pose whatever the boat does.
  Obj item = world.CreateObject("Rosary", character);
  item.AddComponent<Rosary>([&](Rosary& r) {
    r._ob = item;
    r.test = {10, 0, 0};
  });
  // The item is a child of the boat and would normally turn with it. Reading a yaw of 0 after this
  // turn of 25 shows the pose is set again in world space.
  character.SetEulerAngles({0, 25, 0});
  world.Step(1.0 / 60);
  EXPECT_NEAR(item.EulerAngles().x, 10, 0.01f);
  EXPECT_NEAR(item.EulerAngles().y, 0, 0.01f);

  // The range finder measures the boat ahead and reads 6 with nothing there.
  Obj finder = world.CreateObject("Lidar");
  finder.SetPosition({0, 0, -10});
  Obj part = world.CreateObject("Part", finder);
  part.SetEulerAngles({0, 40, 0});
  auto lidar = finder.AddComponent<lidar_leaser>([&](lidar_leaser& l) { l._t = part; });
  world.Step(1.0 / 60);
  // From z -10 the near face of the boat, at -0.6, is 9.4 away. That is beyond the finder's reach,
  // so it reports its limit of 6.
  EXPECT_FLOAT_EQ(lidar->dis, 6);
  EXPECT_NEAR(part.EulerAngles().y, 0, 0.01f);
  finder.SetPosition({0, 0, -4});
  world.Step(1.0 / 60);
  // From z -4 to the face at -0.6 is 3.4, and the hit point's z of -0.6 below confirms the same
  // face.
  EXPECT_NEAR(lidar->dis, 3.4f, 0.01f);  // to the near face of the boat's volume
  EXPECT_EQ(lidar->roadblock, character);
  EXPECT_NEAR(lidar->postionhit.z, -0.6f, 0.01f);
}

TEST_F(Obstacles, AFishHolderSurvivesSceneLoadsAndFindsTheRunManager) {
  Obj holder = world.CreateObject("Coins");
  auto coins = holder.AddComponent<moving_coines>();
  world.Step(1.0 / 60);
  EXPECT_EQ(coins->_op, op);
  world.GetScenes().Load("SinglePlayer");
  world.Step(1.0 / 60);
  EXPECT_TRUE(holder);
  EXPECT_FALSE(character);
  // A further frame lets the holder look for the run manager again inside the fresh scene, where
  // there is none.
  world.Step(1.0 / 60);
  EXPECT_FALSE(coins->_op) << "no run manager in the fresh scene: the lookup fails quietly";
}

}  // namespace
}  // namespace run_test
