/*
 * Checks that tag lookup in an engine World returns live, shown objects in the order they were
 * created. The tests create objects, change their tags, parents and visibility, and after each
 * change compare FindAllWithTag with the expected names and FindWithTag with the expected first
 * object. Changes to tags, parents and visibility show up in the next lookup, while destroying an
 * object and loading a scene take effect only when Step ends the frame. The last test applies
 * random changes and compares both lookups with a plain walk over its own list of handles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/engine/world.h"

using namespace engine;

namespace engine_test {

namespace {

// Keeps the order and any repeats, so comparing the result with a NameList checks sequence and
// count as well as membership.
std::vector<std::string> Names(const std::vector<Obj>& objects) {
  std::vector<std::string> out;
  for (const Obj& o : objects) out.push_back(o.Name());
  return out;
}

using NameList = std::vector<std::string>;

}  // namespace

TEST(FindByTag, ResultsFollowCreationOrderWhateverOrderTheTagsWereSetIn) {
  // Starts sorted because next_permutation returns false on wrapping round to sorted order; from
  // here the loop covers all 24 orders.
  std::array<int, 4> tagging{0, 1, 2, 3};
  do {
    World w;
    std::vector<Obj> made;
    for (const char* name : {"a", "b", "c", "d"}) made.push_back(w.CreateObject(name));
    // Creation order is the same in each round and only the tagging order varies. With {3, 0, 1,
    // 2}, "d" is tagged first, yet "a" must still be found first.
    for (int i : tagging) made[i].SetTag("Fish");
    EXPECT_EQ(Names(w.FindAllWithTag("Fish")), (NameList{"a", "b", "c", "d"}));
    EXPECT_EQ(w.FindWithTag("Fish"), made[0]);
  } while (std::next_permutation(tagging.begin(), tagging.end()));
}

TEST(FindByTag, ReTaggedObjectMovesBetweenTags) {
  World w;
  Obj a = w.CreateObject("a");
  Obj b = w.CreateObject("b");
  Obj c = w.CreateObject("c");
  a.SetTag("Fish");
  b.SetTag("Fish");
  c.SetTag("Fish");

  a.SetTag("Harp");
  EXPECT_EQ(Names(w.FindAllWithTag("Fish")), (NameList{"b", "c"}));
  EXPECT_EQ(w.FindWithTag("Fish"), b);
  EXPECT_EQ(w.FindWithTag("Harp"), a);

  // Back to its first tag it takes its place by creation, not at the end.
  a.SetTag("Fish");
  EXPECT_EQ(Names(w.FindAllWithTag("Fish")), (NameList{"a", "b", "c"}));
  EXPECT_EQ(w.FindWithTag("Fish"), a);
  // With no match, FindWithTag gives a handle that tests false.
  EXPECT_FALSE(w.FindWithTag("Harp"));
  EXPECT_TRUE(w.FindAllWithTag("Harp").empty());

  // Setting the tag it already has changes nothing.
  b.SetTag("Fish");
  EXPECT_EQ(Names(w.FindAllWithTag("Fish")), (NameList{"a", "b", "c"}));

  // To the default tag and back.
  b.SetTag("Untagged");
  EXPECT_EQ(Names(w.FindAllWithTag("Fish")), (NameList{"a", "c"}));
  // "Untagged" can be searched like another tag. Only b is listed, because a and c carry "Fish" at
  // this point.
  EXPECT_EQ(Names(w.FindAllWithTag("Untagged")), (NameList{"b"}));
  EXPECT_EQ(w.FindWithTag("Untagged"), b);
  b.SetTag("Fish");
  EXPECT_TRUE(w.FindAllWithTag("Untagged").empty());
  EXPECT_FALSE(w.FindWithTag("Untagged"));
  EXPECT_EQ(Names(w.FindAllWithTag("Fish")), (NameList{"a", "b", "c"}));
}

TEST(FindByTag, DestroyedObjectIsFoundUntilTheEndOfItsFrameThenNeverAgain) {
  World w;
  Obj a = w.CreateObject("a");
  Obj b = w.CreateObject("b");
  a.SetTag("Fish");
  b.SetTag("Fish");
  a.Destroy();
  EXPECT_EQ(w.FindWithTag("Fish"), a);  // destruction waits for the end of the frame
  w.Step(0.016);
  EXPECT_EQ(Names(w.FindAllWithTag("Fish")), (NameList{"b"}));
  EXPECT_EQ(w.FindWithTag("Fish"), b);

  // A new object in the freed slot starts untagged and is not found as the old one.
  Obj fresh = w.CreateObject("fresh");
  // The checks below mean something only if the slot is reused, so the test stops here otherwise.
  // The dead handle a still reports its old id.
  ASSERT_EQ(fresh.Id().index, a.Id().index);
  EXPECT_EQ(fresh.Tag(), "Untagged");
  EXPECT_EQ(Names(w.FindAllWithTag("Fish")), (NameList{"b"}));
  fresh.SetTag("Fish");
  auto all = w.FindAllWithTag("Fish");
  ASSERT_EQ(all.size(), 2u);
  // The newcomer sits in a's old slot yet comes after b, so the order follows creation and not
  // slot reuse.
  EXPECT_EQ(all[0], b);
  EXPECT_EQ(all[1], fresh);
  EXPECT_FALSE(a);
  // Both handles have the same slot index, so equality must depend on more than the index.
  EXPECT_FALSE(all[1] == a);

  b.Destroy();
  fresh.Destroy();
  w.Step(0.016);
  EXPECT_FALSE(w.FindWithTag("Fish"));
  EXPECT_TRUE(w.FindAllWithTag("Fish").empty());
}

TEST(FindByTag, DestroyingAParentRemovesItsTaggedChildren) {
  World w;
  Obj segment = w.CreateObject("segment");
  w.CreateObject("rock", segment).SetTag("roadblock");
  Obj log = w.CreateObject("log", segment);
  log.SetTag("roadblock");
  // The fish is a grandchild of the segment, so destroying the segment has to reach more than its
  // direct children.
  w.CreateObject("fish", log).SetTag("Fish");
  Obj later = w.CreateObject("later");
  later.SetTag("roadblock");
  segment.Destroy();
  w.Step(0.016);
  EXPECT_EQ(Names(w.FindAllWithTag("roadblock")), (NameList{"later"}));
  EXPECT_TRUE(w.FindAllWithTag("Fish").empty());
  // New objects in the freed slots start clean.
  for (int i = 0; i < 3; ++i) w.CreateObject("new");
  EXPECT_EQ(Names(w.FindAllWithTag("roadblock")), (NameList{"later"}));
  EXPECT_FALSE(w.FindWithTag("Fish"));
}

TEST(FindByTag, ObjectsUnderAHiddenParentAreNotFound) {
  World w;
  Obj segment = w.CreateObject("segment");
  Obj first = w.CreateObject("first", segment);
  first.SetTag("Fish");
  Obj loose = w.CreateObject("loose");
  loose.SetTag("Fish");
  Obj moved = w.CreateObject("moved");
  moved.SetTag("Fish");

  // Only the parent is hidden here. "first" drops out of the results through its place in the
  // hierarchy, without a call on the object itself.
  segment.Hide();
  EXPECT_EQ(Names(w.FindAllWithTag("Fish")), (NameList{"loose", "moved"}));
  EXPECT_EQ(w.FindWithTag("Fish"), loose);

  moved.SetParent(segment);  // under the hidden parent now
  EXPECT_EQ(Names(w.FindAllWithTag("Fish")), (NameList{"loose"}));
  loose.Hide();
  EXPECT_FALSE(w.FindWithTag("Fish"));
  EXPECT_TRUE(w.FindAllWithTag("Fish").empty());

  // Shown again, they keep their creation order even after the move.
  segment.Show();
  // "loose" was hidden by its own call, so showing the segment does not bring it back.
  EXPECT_EQ(Names(w.FindAllWithTag("Fish")), (NameList{"first", "moved"}));
  EXPECT_EQ(w.FindWithTag("Fish"), first);
  // Raising "first" above its sibling changes the stacking order, which must not leak into the
  // lookup order.
  first.BringToFront();
  EXPECT_EQ(w.FindWithTag("Fish"), first);
  EXPECT_EQ(Names(w.FindAllWithTag("Fish")), (NameList{"first", "moved"}));
}

TEST(FindByTag, SceneLoadKeepsTheTaggedSurvivorsOnly) {
  World w;
  w.GetScenes().Register("River", [](World& world) {
    world.CreateObject("rock").SetTag("roadblock");
    world.CreateObject("boat").SetTag("Player");
  });
  ASSERT_TRUE(w.GetScenes().Load("River"));
  w.Step(0.016);
  // Made after the Step that completes the load, so the scene's boat is the older "Player" object
  // and is what FindWithTag returns below. After the second load the ages are reversed.
  Obj keeper = w.CreateObject("keeper");
  keeper.SetTag("Player");
  keeper.DontDestroyOnLoad();
  Obj old_boat = w.FindWithTag("Player");
  ASSERT_TRUE(old_boat);
  EXPECT_EQ(old_boat.Name(), "boat");

  ASSERT_TRUE(w.GetScenes().Load("River"));
  w.Step(0.016);
  EXPECT_FALSE(old_boat);
  // The survivor was made before the new scene's boat.
  EXPECT_EQ(Names(w.FindAllWithTag("Player")), (NameList{"keeper", "boat"}));
  EXPECT_EQ(w.FindWithTag("Player"), keeper);
  EXPECT_EQ(Names(w.FindAllWithTag("roadblock")), (NameList{"rock"}));
}

// Many random changes, after each of which both finds must agree with a walk
// over every object made so far.
TEST(FindByTag, AgreesWithAWalkOverAllObjectsThroughRandomChanges) {
  World w;
  Random r(7);
  const std::array<std::string, 4> tags{"Untagged", "Fish", "side", "Harp"};
  std::vector<Obj> made;
  // The upper bound of Range has to be exclusive, since the result indexes `made` directly. An
  // empty list gives an empty handle, which is why the cases below test o first.
  auto pick = [&]() -> Obj { return made.empty() ? Obj() : made[r.Range(0, static_cast<int>(made.size()))]; };
  // `made` keeps the objects in the order they were made.
  auto expected = [&] {
    std::array<std::vector<Obj>, tags.size()> out;
    for (const Obj& o : made) {
      // An object marked for destruction still counts here until Step runs, as it does in the
      // lookups. Hidden objects and those under a hidden parent do not count.
      if (!o || !o.IsShownInHierarchy()) continue;
      for (std::size_t t = 0; t < tags.size(); ++t)
        if (o.Tag() == tags[t]) out[t].push_back(o);
    }
    return out;
  };

  std::size_t most_found = 0;
  for (int step = 0; step < 2000; ++step) {
    Obj o = pick();
    switch (r.Range(0, 10)) {
      case 0:
      case 1:
        // The size includes objects waiting for destruction, because their handles leave `made`
        // only in case 9.
        if (made.size() < 150) made.push_back(w.CreateObject("root"));
        break;
      case 2:
        if (made.size() < 150) made.push_back(w.CreateObject("child", o));
        break;
      case 3:
      case 4:
        if (o) o.SetTag(tags[r.Range(0, static_cast<int>(tags.size()))]);
        break;
      case 5:
        if (o) o.SetShown(!o.IsShown());
        break;
      case 6:
        // An object must not become its own parent or go under one of its descendants, as that
        // would close a loop in the hierarchy. An empty p is let through and makes o a root.
        if (Obj p = pick(); o && p != o && !(p && w.IsAncestor(o.Id(), p.Id()))) o.SetParent(p);
        break;
      case 7:
        if (o) o.SetParent(Obj());
        break;
      case 8:
        // The extra draw halves the chance: 1 in 10 for the case times 1 in 2 gives about 1 step
        // in 20, so the world can grow faster than it shrinks.
        if (o && r.Range(0, 2) == 0) o.Destroy();
        break;
      case 9:
        w.Step(0.016);
        // Step may also have removed the children of a destroyed object. Their handles test false
        // as well, so one sweep clears them all and keeps the rest in creation order.
        std::erase_if(made, [](const Obj& x) { return !x; });
        break;
    }
    const auto want = expected();
    for (std::size_t t = 0; t < tags.size(); ++t) {
      ASSERT_EQ(w.FindAllWithTag(tags[t]), want[t]) << "tag " << tags[t] << " after step " << step;
      // The single lookup must equal the front of the full list, or an empty handle when the list
      // is empty.
      ASSERT_EQ(w.FindWithTag(tags[t]), want[t].empty() ? Obj() : want[t].front())
          << "tag " << tags[t] << " after step " << step;
      most_found = std::max(most_found, want[t].size());
    }
  }
  EXPECT_GE(most_found, 20u);  // the world did not stay nearly empty
}

}  // namespace engine_test
