/*
 * Exercises what object and component handles report before, during and after the life of what
 * they point to, and how objects are found, spawned, parented and destroyed. The tests make their
 * own worlds, and destruction shows only after the world has advanced, so a Step or Run stands
 * between Destroy and the check that a handle is empty.
 */
#include <gtest/gtest.h>

#include "tests/platform/engine/recorder.h"
#include "tests/support/log_recorder.h"

using namespace engine;

namespace engine_test {

TEST(Handles, DestroyedObjectReadsEmptyAndThrowsOnUse) {
  World w;
  Obj o = w.CreateObject("x");
  auto r = o.AddComponent<engine_test::Recorder>();
  o.Destroy();
  w.Step(0.016);
  EXPECT_FALSE(o);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.Get(), nullptr);
  EXPECT_THROW(o.Name(), MissingObject);
  EXPECT_THROW(o.Position(), MissingObject);
  EXPECT_THROW(r->label, MissingObject);
}

TEST(Handles, NeverSetHandlesAreEmpty) {
  Obj o;
  Ref<engine_test::Recorder> r;
  EXPECT_FALSE(o);
  EXPECT_FALSE(r);
  EXPECT_THROW(o.Show(), MissingObject);
  EXPECT_THROW((void)r->label, MissingObject);
}

TEST(Handles, ASlotReusedByANewObjectDoesNotReviveAnOldHandle) {
  World w;
  Obj old = w.CreateObject("old");
  old.Destroy();
  w.Step(0.016);
  Obj fresh = w.CreateObject("fresh");
  // Both handles have the same slot index, yet only one reads as alive, so a handle must be
  // matched on more than its index.
  EXPECT_EQ(fresh.Id().index, old.Id().index);
  EXPECT_FALSE(old);
  EXPECT_TRUE(fresh);
}

TEST(Handles, GuardedBlockEndsSilentlyAtTheFirstFailure) {
  World w;
  Obj missing;
  int steps = 0;
  // The throw from the empty handle leaves the block after the first increment, so steps stays 1.
  // Guarded turns it into a false result and logs no error.
  bool finished = Guarded([&] {
    ++steps;
    missing.Hide();
    ++steps;
  });
  EXPECT_FALSE(finished);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(test_support::Logged(w).CountLevel(LogLevel::Error), 0u);
}

TEST(Handles, FindByNameSeesShownObjectsOnly) {
  World w;
  Obj a = w.CreateObject("Op");
  Obj parent = w.CreateObject("holder");
  w.CreateObject("child", parent);
  EXPECT_EQ(w.Find("Op"), a);
  a.Hide();
  EXPECT_FALSE(w.Find("Op"));
  // The child is not hidden itself; Find leaves it out because its parent is.
  parent.Hide();
  EXPECT_FALSE(w.Find("child"));
  parent.Show();
  EXPECT_TRUE(w.Find("child"));
}

TEST(Handles, FindByTagInCreationOrder) {
  World w;
  Obj a = w.CreateObject("a");
  Obj b = w.CreateObject("b");
  a.SetTag("Fish");
  b.SetTag("Fish");
  auto all = w.FindAllWithTag("Fish");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], a);
  EXPECT_EQ(w.FindWithTag("Fish"), a);
  EXPECT_FALSE(w.FindWithTag("Player"));
}

TEST(Handles, DestroyAfterADelayInGameTime) {
  World w;
  Obj o = w.CreateObject("later");
  o.Destroy(1.0);
  // 0.95 s falls short of the 1.0 s delay, and the further 0.1 s takes the total to 1.05 s.
  w.Run(0.95, 100);
  EXPECT_TRUE(o);
  w.Run(0.1, 100);
  EXPECT_FALSE(o);
}

TEST(Handles, DestroyingAParentDestroysItsChildren) {
  World w;
  Obj p = w.CreateObject("p");
  Obj c = w.CreateObject("c", p);
  p.Destroy();
  w.Step(0.016);
  EXPECT_FALSE(c);
  EXPECT_EQ(w.ObjectCount(), 0u);
}

TEST(Handles, SpawnOfATemplateUnderAParent) {
  World w;
  Template seg{"segment", [](World& world) {
                 Obj root = world.CreateObject("Segment");
                 Obj rock = world.CreateObject("rock", root);
                 rock.SetLocalPosition({1, 0, 2});
                 return root;
               }};
  Obj river = w.CreateObject("river");
  river.SetPosition({0, 0, 100});
  // The position given to Spawn is in world space even under a parent: 131.1 less the river's 100
  // leaves a local z of 31.1, and the rock's local 2 puts it at 133.1. SpawnUnder takes no
  // position, so its object lands on the parent at 100.
  Obj s = w.Spawn(seg, {0, 0, 131.1f}, Quat{}, river);
  EXPECT_EQ(s.Parent(), river);
  EXPECT_NEAR(s.Position().z, 131.1f, 1e-4);
  EXPECT_NEAR(s.LocalPosition().z, 31.1f, 1e-4);
  EXPECT_NEAR(s.Child("rock").Position().z, 133.1f, 1e-4);
  Obj t = w.SpawnUnder(seg, river);
  EXPECT_NEAR(t.Position().z, 100.0f, 1e-4);
}

TEST(Handles, TransformsComposeThroughParents) {
  World w;
  Obj p = w.CreateObject("p");
  p.SetPosition({1, 0, 0});
  // A yaw of 90 degrees turns local +z into world +x, so the child's local (0, 0, 1) ends at x = 1
  // + 1 = 2.
  p.SetEulerAngles({0, 90, 0});
  Obj c = w.CreateObject("c", p);
  c.SetLocalPosition({0, 0, 1});
  Vec3 wp = c.Position();
  EXPECT_NEAR(wp.x, 2, 1e-5);
  EXPECT_NEAR(wp.z, 0, 1e-5);
  c.Translate({0, 0, 1});  // own forward is world +x
  EXPECT_NEAR(c.Position().x, 3, 1e-5);
  // With true the world position is kept when the parent is taken away, so x stays 3.
  c.SetParent(Obj(), true);
  EXPECT_NEAR(c.Position().x, 3, 1e-5);
}

}  // namespace engine_test
