// The creature in the single-player run: lurking, chasing, attacking, the
// strike, giving up, and its hit volume in the online race.

#include "game/shell/race_hooks.h"
#include "game/run/VorkanHit.h"
#include "game/run/vorkan_script.h"
#include "tests/game/run/run_rig.h"
#include "tests/support/log_recorder.h"

namespace run_test {
namespace {

class Creature : public RunRig {
 protected:
  // A creature at `at`, facing the coming boat, its attack point 0.3 ahead.
  Ref<vorkan_script> Place(Vec3 at) {
    // The yaw of 180 turns the creature to look along -z, towards a boat near the origin. The
    // attack point's local offset of +0.3 therefore lands at a smaller z than the body, between it
    // and the boat.
    Obj body = world.CreateObject("Vorkan");
    body.SetPosition(at);
    body.SetEulerAngles({0, 180, 0});
    Obj attack_point = world.CreateObject("AttackPoint", body);
    attack_point.SetLocalPosition({0, 0.82f, 0.3f});
    Obj voice = world.CreateObject("Voice", body);
    // The callback fills the script's references while the component is being added. The body and
    // the voice have separate animators, so tests read "doing" from one and "walk" from the other.
    return body.AddComponent<vorkan_script>([&](vorkan_script& v) {
      v.an = body.AddComponent<engine::Animator>();
      v.an_audio = voice.AddComponent<engine::Animator>();
      v.point_1 = attack_point;
    });
  }
  // The boat's hull, where the creature aims, placed at (x, z).
  void BoatAt(float x, float z) { character.SetPosition({x, 0, z}); }
};

// Nothing here assigns player, b_m or point2, so after one frame they can only hold what the
// script looked up itself. The online tests set player by hand instead.
TEST_F(Creature, FindsItsTargetsOnItsFirstFrame) {
  auto v = Place({0, -0.82f, 20});
  world.Step(1.0 / 60);
  EXPECT_EQ(v->player, hull_root);
  EXPECT_EQ(v->b_m, boat);
  EXPECT_EQ(v->point2, point1);
}

// At distance 4 the boat is already within chasing range, so only the wait holds the creature
// back. The checks fall at 1.9 s and 2.1 s, on either side of the two seconds.
TEST_F(Creature, ActsOnlyTwoSecondsAfterItAppears) {
  auto v = Place({0, -0.82f, 4});
  world.Run(1.9, 60);
  EXPECT_EQ(v->an->GetInt("doing"), 0);
  EXPECT_EQ(v->Object().Position().z, 4);
  world.Run(0.2, 60);
  EXPECT_EQ(v->an->GetInt("doing"), 1);
}

TEST_F(Creature, ABoatPassingAtSevenIsLeftAlone) {
  auto v = Place({7, -0.82f, 0});
  // Five seconds is well past the two-second wait, so it is the distance that keeps the creature
  // idle. A start at 6 does lead to a chase in GivesUpWhenTheBoatGetsAway.
  world.Run(5, 60);
  EXPECT_EQ(v->an->GetInt("doing"), 0);
  EXPECT_EQ(v->Object().Position().x, 7);
  EXPECT_EQ(v->Object().Position().z, 0);
}

TEST_F(Creature, AnimationSpeedFollowsTheRunsCreatureSpeed) {
  // The third case is the midpoint of the other two: 3.6 lies halfway between 1.2 and 6.0, and
  // 1.35 halfway between 0.7 and 2.0. It pins the mapping as linear between the ends.
  struct {
    float vorkan_speed, animation;
  } cases[] = {{1.2f, 0.7f}, {6.0f, 2.0f}, {3.6f, 1.35f}};
  for (auto c : cases) {
    SCOPED_TRACE(c.vorkan_speed);
    op->VorkanSpeed = c.vorkan_speed;
    // Placed about 42 from the origin, the creature stays out of chasing range while its speeds
    // are read. It is destroyed at the end of each pass so that the next case starts with its own.
    auto v = Place({30, -0.82f, 30});
    world.Run(2.1, 60);
    EXPECT_NEAR(v->an->speed, c.animation, 1e-4);
    EXPECT_FLOAT_EQ(v->speed, c.vorkan_speed);
    v->Object().Destroy();
  }
}

TEST_F(Creature, ChasesWithinRangeThenAttacksAndStrikes) {
  db->UpdateInfo->ID = "u1";
  StartRun();
  boat->FishColecte = 2;
  PlayerSet::GameStart = true;
  // The boat stands still (the run manager moves nothing here); the creature comes to it.
  boat->Speed = 0;
  op->VorkanSpeed = 2;
  auto v = Place({0, -0.82f, 5.5f});
  // The object handle is kept apart from the script reference because it is tested after the
  // creature is destroyed, when nothing may be read through v any more.
  Obj body = v->Object();
  world.Run(2.05, 60);
  EXPECT_EQ(v->an->GetInt("doing"), 1);
  EXPECT_EQ(v->an_audio->GetInt("walk"), 1);
  EXPECT_LT(body.Position().z, 5.5f);
  world.RunUntil([&] { return v->an->GetInt("doing") == 2; }, 3, 60);
  EXPECT_EQ(v->an_audio->GetInt("walk"), 2);
  const Vec3 b = character.Position();  // the boat creeps: its speed grows from 0
  // The boat's x and z are paired with the creature's own height, -0.82, so the limit of 2.2
  // applies to the distance across the water and not to the difference in height.
  EXPECT_LT(engine::Distance(body.Position(), {b.x, -0.82f, b.z}), 2.2f);
  world.RunUntil([] { return !PlayerSet::GameStart; }, 3, 60);
  EXPECT_EQ(boat->HitBy(), body) << "the creature's own object ends the run";
  EXPECT_EQ(db->writes, 1);
  world.Run(0.5, 60);
  EXPECT_TRUE(body);
  EXPECT_EQ(v->an_audio->GetInt("walk"), 3) << "the boat has overturned";
  // The two runs add up to 1.1 s after the strike: at 0.5 s the body must still exist, at 1.1 s it
  // must be gone.
  world.Run(0.6, 60);
  EXPECT_FALSE(body) << "destroyed 1 s after the strike";
}

TEST_F(Creature, AnOverturnedBoatIsNotStruckAgain) {
  StartRun();
  boat->Speed = 0;
  op->VorkanSpeed = 2;
  boat->hited(Thing("Log", "roadblock", {5, 0, 5}));  // overturned by a roadblock first
  ASSERT_FALSE(PlayerSet::GameStart);
  auto v = Place({0, -0.82f, 2.6f});
  world.Run(2.9, 60);  // the points meet within this, before the dying boat's reload
  EXPECT_EQ(db->writes, 0);
  // The first cause of the overturning stays recorded. The creature reaching the boat afterwards
  // must not replace the log.
  EXPECT_EQ(boat->HitBy().Name(), "Log");
  EXPECT_EQ(v->an_audio->GetInt("walk"), 3);
}

TEST_F(Creature, GivesUpWhenTheBoatGetsAway) {
  StartRun();
  boat->Speed = 0;
  auto v = Place({0, -0.82f, 6});
  Obj body = v->Object();
  world.Run(2.1, 60);
  ASSERT_EQ(v->an->GetInt("doing"), 1);
  // The creature began at 6 and has chased for only about 0.1 s, so this jump leaves a gap of
  // roughly 34.
  BoatAt(0, 40);  // far beyond 20
  world.Step(1.0 / 60);
  world.Step(1.0 / 60);
  EXPECT_FALSE(body);
}

TEST_F(Creature, ARevivedRunDestroysTheCreatureThatStruck) {
  op->Ad_rewoarded_Ready = true;
  StartRun();
  boat->Speed = 0;
  op->VorkanSpeed = 2;
  auto v = Place({0, -0.82f, 4});
  Obj body = v->Object();
  world.RunUntil([] { return !PlayerSet::GameStart; }, 6, 60);
  ASSERT_EQ(boat->HitBy(), body);
  // With a rewarded ad ready, the strike stops time instead of letting the run play out, so the
  // creature is still there when the revive begins.
  ASSERT_EQ(world.TimeScale(), 0);
  boat->AdShow();
  boat->continue_game();
  // One frame is far shorter than the usual 1 s delay after a strike, so the removal has to come
  // from the revive itself.
  world.Step(1.0 / 60);
  EXPECT_FALSE(body);
  EXPECT_TRUE(PlayerSet::GameStart);
}

// Records the kind passed with each hit. Harp and Fish are left empty because these tests drive no
// pickups through the racer.
class RacerMe : public RacerHooks {
 public:
  std::vector<std::string> hits;
  void Hitted(std::string kind) override { hits.push_back(kind); }
  void Harp(Obj) override {}
  void Fish(Obj) override {}
};

TEST_F(Creature, OnlineItsHitVolumeHitsTheLocalRacerOnly) {
  PlayerSet::MuiltyPlayerStart = true;
  Obj racer = Thing("Racer", "Player", {0, 0, 0});
  auto me = racer.AddComponent<RacerMe>();
  auto v = Place({0, -0.82f, 10});
  Obj box = world.CreateObject("HitBox");
  auto hit = box.AddComponent<VorkanHit>([&](VorkanHit& h) { h.VorkanScript = v; });
  v->player = racer;
  hit->OnTriggerEnter(racer);
  EXPECT_EQ(me->hits, std::vector<std::string>{"Vorkan"});
  // A disabled racer component stands for a boat that is not the local one. The count staying at 1
  // shows that the second entry was not passed on.
  me->SetEnabled(false);
  hit->OnTriggerEnter(racer);
  EXPECT_EQ(me->hits.size(), 1u);
  hit->OnTriggerEnter(Thing("Log", "roadblock", {0, 0, 80}));
  EXPECT_EQ(me->hits.size(), 1u);
}

TEST_F(Creature, OnlineItChasesAttacksAndLeavesThreeSecondsLater) {
  PlayerSet::MuiltyPlayerStart = true;
  Obj racer = Thing("Racer", "Player", {0, 0, 0});
  racer.AddComponent<RacerMe>();
  auto v = Place({0, -0.82f, 4});
  Obj body = v->Object();
  Obj box = world.CreateObject("HitBox", body);
  box.Hide();
  v->HitBox = box;
  world.Run(2.1, 60);
  EXPECT_EQ(v->an->GetInt("doing"), 0) << "idle without a target";
  // The target is given only after the two-second wait has run out, so the idle state checked
  // above comes from the missing target and not from the wait.
  v->player = racer;
  world.RunUntil([&] { return test_support::Logged(world).Contains("Vorkan Attack"); }, 4, 60);
  const double attack = world.GetTime().time;
  EXPECT_LT(v->Distans, 1.6f);
  world.Run(1.0, 60);
  EXPECT_EQ(v->an->GetInt("doing"), 2);
  EXPECT_TRUE(box.IsShown()) << "the hit volume opens 0.9 s after the attack";
  world.RunUntil([&] { return !body; }, 4, 60);
  EXPECT_NEAR(world.GetTime().time - attack, 3.0, 0.05);
}

TEST_F(Creature, OnlineItRetreatsWhenTheRacerIsDown) {
  PlayerSet::MuiltyPlayerStart = true;
  Obj racer = Thing("Racer", "Player", {0, 0, 0});
  auto me = racer.AddComponent<RacerMe>();
  auto v = Place({0, -0.82f, 15});
  Obj body = v->Object();
  // Unlike in the attack test, the box is left visible here, so finding it hidden later means
  // something switched it off.
  Obj box = world.CreateObject("HitBox", body);
  v->HitBox = box;
  v->player = racer;
  world.Run(2.5, 60);
  // Mode 1 is how the racer reports being down. The creature must answer on the next frame with
  // "doing" 3, and the three seconds to its removal are counted from here.
  me->Mode = 1;
  const double down = world.GetTime().time;
  world.Step(1.0 / 60);
  EXPECT_EQ(v->an->GetInt("doing"), 3);
  world.Run(0.5, 60);
  EXPECT_FALSE(box.IsShown());
  world.RunUntil([&] { return !body; }, 4, 60);
  EXPECT_NEAR(world.GetTime().time - down, 3.0, 0.05);
}

}  // namespace
}  // namespace run_test
