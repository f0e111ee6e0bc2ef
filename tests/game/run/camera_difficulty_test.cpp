// The camera rig, the creature's difficulty gate, random animation speeds and
// the minimal start switch.

#include "game/run/CameraFollowing.h"
#include "game/run/TheMaster.h"
#include "game/run/chose_r_speed.h"
#include "game/run/hard_level.h"
#include "tests/game/run/run_rig.h"

namespace run_test {
namespace {

class CameraAndDifficulty : public RunRig {};

// The sideways offset is AddIt - 0.8, so 0.8 centres the rig on the boat, 1.8 puts it 1 to the
// right and 0 puts it 0.8 to the left. Height and depth get fixed offsets: 0.2 + 0.313 and 40 +
// 1.3. The boat is turned by 25 degrees so that a rig copying its rotation would fail the identity
// check.
TEST_F(CameraAndDifficulty, TheRigFollowsTheBoatsPositionNotItsRotation) {
  struct {
    float add_it;
    float dx;
  } cases[] = {{0.8f, 0}, {1.8f, 1}, {0, -0.8f}};
  for (auto c : cases) {
    SCOPED_TRACE(c.add_it);
    Obj rig = world.CreateObject("CameraRig");
    rig.AddComponent<CameraFollowing>([&](CameraFollowing& f) {
      f.CharacterPlayer = character;
      f.AddIt = c.add_it;
    });
    character.SetPosition({1.5f, 0.2f, 40});
    character.SetEulerAngles({0, 25, 0});
    world.Step(1.0 / 60);
    const Vec3 p = rig.Position();
    EXPECT_NEAR(p.x, 1.5f + c.dx, 1e-5);
    EXPECT_NEAR(p.y, 0.2f + 0.313f, 1e-5);
    EXPECT_NEAR(p.z, 41.3f, 1e-4);
    EXPECT_EQ(rig.Rotation(), engine::Quat{});
    rig.Destroy();
  }
}

TEST_F(CameraAndDifficulty, TheRigWithoutABoatStaysPut) {
  Obj rig = world.CreateObject("CameraRig");
  rig.SetPosition({1, 2, 3});
  rig.AddComponent<CameraFollowing>();
  world.Step(1.0 / 60);
  EXPECT_EQ(rig.Position(), (Vec3{1, 2, 3}));
}

// The comparison includes equality: a gate of 1.5 opens at exactly 1.5, while 2.0999 stays short
// of 2.1. The creature is hidden beforehand, so being shown is the gate's doing.
TEST_F(CameraAndDifficulty, TheGateShowsTheCreatureOnceTheRunIsHardEnough) {
  struct {
    float gate, vorkan_speed;
    bool shown;
  } cases[] = {{1.5f, 1.2f, false}, {1.5f, 1.5f, true}, {1.5f, 1.8f, true}, {1.2f, 1.2f, true}, {2.1f, 2.0999f, false}};
  for (auto c : cases) {
    SCOPED_TRACE(c.gate);
    SCOPED_TRACE(c.vorkan_speed);
    op->VorkanSpeed = c.vorkan_speed;
    Obj segment = world.CreateObject("Segment");
    Obj creature = world.CreateObject("Vorkan", segment);
    creature.Hide();
    world.CreateObject("VorkanGate", segment).AddComponent<hard_level>([&](hard_level& h) {
      h.Vorkan = creature;
      h.speed = c.gate;
    });
    world.Step(1.0 / 60);
    EXPECT_EQ(creature.IsShown(), c.shown);
    // Decided once, when the segment is created.
    op->VorkanSpeed = 10;
    world.Step(1.0 / 60);
    EXPECT_EQ(creature.IsShown(), c.shown);
    segment.Destroy();
    world.Step(0);
  }
}

TEST_F(CameraAndDifficulty, TheCreatureSpeedReachesTheGatesAsTheRunMoves) {
  op->VorkanSpeed = 1.2f;
  StartRun();
  // The creature's speed grows by 0.009 per second, so 33.4 s give 1.2 + 0.3006 = 1.5006, just
  // past the gate of 1.5. The gate is created after this run because it decides once, at its
  // creation.
  world.Run(33.4, 50);
  EXPECT_NEAR(op->VorkanSpeed, 1.2f + 33.4f * 0.009f, 1e-3);
  Obj creature = world.CreateObject("Vorkan");
  creature.Hide();
  world.CreateObject("VorkanGate").AddComponent<hard_level>([&](hard_level& h) {
    h.Vorkan = creature;
    h.speed = 1.5f;
  });
  world.Step(1.0 / 50);
  EXPECT_TRUE(creature.IsShown());
}

TEST_F(CameraAndDifficulty, SceneryAnimatesAtARandomSpeedBetweenTwoAndFour) {
  // The two extremes start at the opposite ends of the range, so the first sample replaces both.
  // If the draw is even, 200 samples all missing the lowest or the highest tenth is next to
  // impossible, about 0.9 to the power of 200.
  float low = 4, high = 2;
  for (int i = 0; i < 200; ++i) {
    Obj reeds = world.CreateObject("Reeds");
    auto an = reeds.AddComponent<engine::Animator>();
    auto r = reeds.AddComponent<chose_r_speed>();
    world.Step(1.0 / 60);
    EXPECT_EQ(an->speed, r->speed);
    low = std::min(low, r->speed);
    high = std::max(high, r->speed);
  }
  EXPECT_GE(low, 2);
  EXPECT_LE(high, 4);
  EXPECT_LT(low, 2.2f);
  EXPECT_GT(high, 3.8f);
}

TEST_F(CameraAndDifficulty, TheStartSwitchEnablesTheBoatController) {
  // The controller is switched off first, so that finding it enabled at the end is the work of
  // Play. The earlier frame copies the boat's z into forword but starts nothing.
  boat->SetEnabled(false);
  auto master = world.CreateObject("Master").AddComponent<TheMaster>([&](TheMaster& m) { m.character = boat; });
  character.SetPosition({0, 0, 12});
  world.Step(1.0 / 60);
  EXPECT_FLOAT_EQ(master->forword, 12);
  EXPECT_FALSE(master->GameStart);
  master->Play();
  EXPECT_TRUE(master->GameStart);
  EXPECT_TRUE(boat->Enabled());
}

}  // namespace
}  // namespace run_test
