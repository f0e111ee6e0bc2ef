/*
 * Follows a world through scene changes: builders are registered by name, a load is requested, and
 * the next step carries it out at its end. The tests step after a request before looking at the
 * new scene, then check which objects, components and static values are still there.
 */
#include <gtest/gtest.h>

#include "tests/platform/engine/recorder.h"

using namespace engine;

namespace engine_test {

namespace {

// A process-wide holder, like the game's static holders.
struct Holder {
  // Belongs to the process and not to a world or scene, so loading a scene does not reset it.
  static inline int value = 0;
};

class Counter : public Component {
 public:
  int frames = 0;
  void OnFrame() override { ++frames; }
};

// The order matters: build indexes follow registration, so "First" is 0 and "Second" is 1.
void RegisterTwoScenes(World& w) {
  w.GetScenes().Register("First", [](World& world) { world.CreateObject("first-thing"); });
  w.GetScenes().Register("Second", [](World& world) {
    world.CreateObject("second-thing").AddComponent<Counter>();
  });
}

}  // namespace

TEST(Scenes, LoadByNameReplacesTheSceneAtTheEndOfTheFrame) {
  World w;
  RegisterTwoScenes(w);
  ASSERT_TRUE(w.GetScenes().Load("First"));
  w.Step(0.016);
  EXPECT_EQ(w.GetScenes().ActiveName(), "First");
  Obj first = w.Find("first-thing");
  ASSERT_TRUE(first);
  w.GetScenes().Load("Second");
  EXPECT_TRUE(w.Find("first-thing"));  // not yet
  w.Step(0.016);
  EXPECT_FALSE(first);
  EXPECT_TRUE(w.Find("second-thing"));
  EXPECT_EQ(w.GetScenes().ActiveIndex(), 1);
}

TEST(Scenes, LoadByBuildIndexAndUnknownScenes) {
  World w;
  RegisterTwoScenes(w);
  EXPECT_FALSE(w.GetScenes().Load("Nope"));
  // Only indexes 0 and 1 are registered. An unknown index or name is refused with false.
  EXPECT_FALSE(w.GetScenes().Load(7));
  EXPECT_TRUE(w.GetScenes().Load(1));
  w.Step(0.016);
  EXPECT_EQ(w.GetScenes().ActiveName(), "Second");
}

TEST(Scenes, SurvivorsAndStaticHoldersKeepTheirState) {
  World w;
  RegisterTwoScenes(w);
  w.GetScenes().Load("First");
  w.Step(0.016);
  Obj keeper = w.CreateObject("keeper");
  auto counter = keeper.AddComponent<Counter>();
  Obj child = w.CreateObject("keeper-child", keeper);
  // Called on the parent alone, yet the child attached above survives the load with it.
  keeper.DontDestroyOnLoad();
  Holder::value = 42;
  w.Run(0.1, 100);
  int before = counter->frames;
  w.GetScenes().Load("Second");
  w.Step(0.01);
  EXPECT_TRUE(keeper);
  EXPECT_TRUE(child);
  EXPECT_TRUE(counter);
  w.Step(0.01);
  EXPECT_GT(counter->frames, before);  // kept running, state kept
  EXPECT_EQ(Holder::value, 42);
}

TEST(Scenes, ReloadingTheActiveSceneMakesFreshComponents) {
  World w;
  RegisterTwoScenes(w);
  w.GetScenes().Load("Second");
  w.Step(0.016);
  auto c1 = w.Find("second-thing").GetComponent<Counter>();
  w.Run(0.1, 100);
  w.GetScenes().Load(w.GetScenes().ActiveIndex());
  w.Step(0.016);
  auto c2 = w.Find("second-thing").GetComponent<Counter>();
  EXPECT_FALSE(c1);
  ASSERT_TRUE(c2);
  // A reused counter would still hold the frames run before the reload; a fresh one has had at
  // most one.
  EXPECT_LE(c2->frames, 1);
}

}  // namespace engine_test
