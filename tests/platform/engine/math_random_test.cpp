/*
 * Checks that random draws replay from a seed and keep to their bounds, and that rotations follow
 * the engine's axes, with yaw turning +z towards +x. Draws come from sources seeded with fixed
 * numbers, so the results repeat from run to run.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"

using namespace engine;

namespace engine_test {

TEST(Random, ASeededSourceReplaysExactly) {
  Random a(99), b(99), c(100);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    int x = a.Range(0, 1000);
    EXPECT_EQ(x, b.Range(0, 1000));
    // The |= does not short-circuit, so c draws on each pass and stays level with a and b.
    differs |= x != c.Range(0, 1000);
  }
  EXPECT_TRUE(differs);
}

TEST(Random, RangesStayInBoundsAndCoverThem) {
  Random r(7);
  std::vector<int> seen(5, 0);
  for (int i = 0; i < 5000; ++i) {
    int v = r.Range(0, 5);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 5);
    ++seen[v];
    float f = r.Range(2.0f, 4.0f);
    ASSERT_GE(f, 2.0f);
    ASSERT_LE(f, 4.0f);
  }
  // 5000 draws over five values average 1000 apiece; the margin of 150 is about five standard
  // deviations.
  for (int n : seen) EXPECT_NEAR(n, 1000, 150);
  // An empty range gives its lower bound, and the upper bound of an int range is left out, so (-5,
  // -4) can only give -5.
  EXPECT_EQ(r.Range(3, 3), 3);
  EXPECT_EQ(r.Range(-5, -4), -5);
}

TEST(Random, AWorldRunReplaysWithTheSameSeed) {
  auto run = [](std::uint64_t seed) {
    WorldOptions options;
    options.seed = seed;
    World w(options);
    std::vector<int> draws;
    for (int i = 0; i < 20; ++i) draws.push_back(w.GetRandom().Range(0, 100));
    return draws;
  };
  EXPECT_EQ(run(5), run(5));
  EXPECT_NE(run(5), run(6));
}

TEST(Math, EulerRoundTripAndLookAt) {
  Quat q = Quat::Euler(0, 25, 0);
  EXPECT_NEAR(q.EulerAngles().y, 25, 1e-3);
  Vec3 f = Quat::Euler(0, 90, 0) * Vec3{0, 0, 1};
  EXPECT_NEAR(f.x, 1, 1e-5);
  EXPECT_NEAR(f.z, 0, 1e-5);
  World w;
  Obj o = w.CreateObject("o");
  o.LookAt({3, 0, 3});
  Vec3 fw = o.Forward();
  // The target (3, 0, 3) lies at 45 degrees, so both parts of the unit forward vector are 3 /
  // sqrt(18), about 0.707.
  EXPECT_NEAR(fw.x, std::sqrt(0.5f), 1e-4);
  EXPECT_NEAR(fw.z, std::sqrt(0.5f), 1e-4);
  // A yaw of 25 degrees has a quaternion y component of sin(12.5 deg).
  EXPECT_NEAR(q.y, std::sin(12.5f * kDegToRad), 1e-6);
}

}  // namespace engine_test
