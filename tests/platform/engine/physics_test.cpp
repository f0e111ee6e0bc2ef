/*
 * Tests which volumes report contacts, how often, and what a ray hits. Box builds the volumes, and
 * recorders on them write enter and leave lines into a Journal as the world steps; the ray tests
 * ask the physics directly without stepping. Contacts are found in physics steps, so a world whose
 * time stands still reports none.
 */
#include <gtest/gtest.h>

#include "tests/platform/engine/recorder.h"

using namespace engine;
using engine_test::Journal;
using engine_test::Recorder;

namespace engine_test {

namespace {

// The volume's size and moving flag are set in the setup callback, before the component goes live.
// A recorder is added only when a journal is given, and it is labelled with the object's name so
// that lines read like "boat:enter rock".
Obj Box(World& w, const std::string& name, Vec3 at, Vec3 size, bool moving, Journal* j = nullptr) {
  Obj o = w.CreateObject(name);
  o.SetPosition(at);
  o.AddComponent<BoxVolume>([&](BoxVolume& b) {
    b.size = size;
    b.moving = moving;
  });
  if (j) o.AddComponent<Recorder>([&](Recorder& r) {
    r.journal = j;
    r.label = name;
  });
  return o;
}

}  // namespace

TEST(Physics, EnterAndLeaveAreReportedOncePerContactToBothObjects) {
  Journal j;
  World w;
  Obj boat = Box(w, "boat", {0, 0, 0}, {1, 1, 1}, true, &j);
  Box(w, "rock", {0, 0, 5}, {1, 1, 1}, false, &j);
  w.Step(0.02);
  // The boat goes from z = 0 to 10 past a rock at 5. Unit boxes overlap while their centres are
  // less than 1 apart, so contact lasts from about z = 4 to 6, many steps long, yet gives a single
  // enter and a single leave.
  for (int i = 0; i < 100; ++i) {
    boat.TranslateWorld({0, 0, 0.1f});
    w.Step(0.02);
  }
  auto count = [&](const std::string& s) { return std::count(j.lines.begin(), j.lines.end(), s); };
  EXPECT_EQ(count("boat:enter rock"), 1);
  EXPECT_EQ(count("rock:enter boat"), 1);
  EXPECT_EQ(count("boat:leave rock"), 1);
  EXPECT_EQ(count("rock:leave boat"), 1);
  EXPECT_LT(j.IndexOf("boat:enter rock"), j.IndexOf("boat:leave rock"));
}

TEST(Physics, StaticVolumesNeverReportEachOther) {
  Journal j;
  World w;
  Box(w, "a", {0, 0, 0}, {2, 2, 2}, false, &j);
  Box(w, "b", {0, 0, 0.5f}, {2, 2, 2}, false, &j);
  // The boxes overlap from the start, but neither is marked as moving, so the pair is not
  // reported.
  w.Run(0.2, 50);
  EXPECT_FALSE(j.Has("a:enter b"));
}

TEST(Physics, HiddenOrDisabledVolumesDoNotReport) {
  Journal j;
  World w;
  Box(w, "boat", {0, 0, 0}, {1, 1, 1}, true, &j);
  Obj fish = Box(w, "fish", {0, 0, 0}, {1, 1, 1}, false, &j);
  fish.Hide();
  w.Run(0.1, 50);
  EXPECT_FALSE(j.Has("boat:enter fish"));
  fish.Show();
  // The object is shown again here, so only the disabled volume can be holding the contact back.
  fish.GetComponent<BoxVolume>()->SetEnabled(false);
  w.Run(0.1, 50);
  EXPECT_FALSE(j.Has("boat:enter fish"));
  fish.GetComponent<BoxVolume>()->SetEnabled(true);
  w.Run(0.1, 50);
  EXPECT_TRUE(j.Has("boat:enter fish"));
}

TEST(Physics, NoContactsAtTimeScaleZero) {
  Journal j;
  World w;
  Box(w, "boat", {0, 0, 0}, {1, 1, 1}, true, &j);
  // Time stops before the gate exists, so no physics step ever sees the two boxes together.
  w.SetTimeScale(0);
  Box(w, "gate", {0, 0, 0}, {1, 1, 1}, false, &j);
  w.Run(0.5, 50);
  EXPECT_FALSE(j.Has("boat:enter gate"));
}

TEST(Physics, RayCastReturnsTheNearestHitAndSkipsVolumesHoldingTheOrigin) {
  World w;
  Box(w, "self", {0, 0, 0}, {1, 1, 1}, false);
  Box(w, "far", {0, 0, 5}, {1, 1, 1}, false);
  Box(w, "near", {0, 0, 3}, {1, 1, 1}, false);
  Obj sphere = w.CreateObject("ball");
  sphere.SetPosition({0, 0, -4});
  sphere.AddComponent<SphereVolume>([](SphereVolume& s) { s.radius = 1; });
  // The ray starts inside "self", which is skipped. The near box's face is at 3 - 0.5 = 2.5, and
  // "far" was created first, so creation order does not decide the hit.
  auto hit = w.GetPhysics().Raycast({0, 0, 0}, {0, 0, 1}, 6);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object.Name(), "near");
  EXPECT_NEAR(hit->distance, 2.5f, 1e-5);
  EXPECT_NEAR(hit->point.z, 2.5f, 1e-5);
  // The ball's surface is at -4 + 1 = -3, a distance of 3.
  auto back = w.GetPhysics().Raycast({0, 0, 0}, {0, 0, -1}, 6);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->object.Name(), "ball");
  EXPECT_NEAR(back->distance, 3.0f, 1e-5);
  EXPECT_FALSE(w.GetPhysics().Raycast({0, 0, 0}, {0, 0, 1}, 2.0f));
  EXPECT_FALSE(w.GetPhysics().Raycast({0, 0, 0}, {1, 0, 0}, 100));
}

TEST(Physics, RotatedBoxesAreHitInTheirOwnFrame) {
  World w;
  Obj b = Box(w, "wall", {0, 0, 10}, {4, 1, 0.2f}, false);
  b.SetEulerAngles({0, 90, 0});  // now 4 deep along z, 0.2 wide along x
  // Turned, the wall spans z from 8 to 12 and x from -0.1 to 0.1. The first ray hits at 8; the one
  // at x = 0.5 misses, though it would hit the unturned wall.
  auto hit = w.GetPhysics().Raycast({0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 8.0f, 1e-4);
  EXPECT_FALSE(w.GetPhysics().Raycast({0.5f, 0, 0}, {0, 0, 1}, 20));
}

}  // namespace engine_test
