/*
 * Fixes the order in which a component hears of its creation, frames, physics steps, hiding and
 * destruction. Recorders write their calls into a Journal, which the tests compare with an
 * expected list, often clearing it first to look at one frame alone. The Journal is declared
 * before the World so that it outlives the components writing to it.
 */
#include <gtest/gtest.h>

#include "tests/platform/engine/recorder.h"
#include "tests/support/log_recorder.h"

using namespace engine;
using engine_test::Journal;
using engine_test::Recorder;

namespace engine_test {

namespace {

// The journal and label are set in the setup callback, which runs before OnCreate. Set after
// AddComponent returned, they would come too late and the create and enable lines of a shown
// object would be lost.
Ref<Recorder> AddRecorder(Obj o, Journal& j, std::string label) {
  return o.AddComponent<Recorder>([&](Recorder& r) {
    r.journal = &j;
    r.label = std::move(label);
  });
}

}  // namespace

TEST(Lifecycle, CreationFirstFrameEveryFrameAndPhysicsStepOrder) {
  Journal j;
  World w;
  AddRecorder(w.CreateObject("a"), j, "a");
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a:create", "a:enable"}));
  j.lines.clear();
  w.Step(0.02);  // exactly one physics step
  // The step comes first, but a component's physics steps begin after its first frame.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a:first", "a:frame", "a:late"}));
  j.lines.clear();
  w.Step(0.02);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a:step", "a:frame", "a:late"}));
}

TEST(Lifecycle, ComponentsRunInCreationOrder) {
  Journal j;
  World w;
  AddRecorder(w.CreateObject("x"), j, "1");
  AddRecorder(w.CreateObject("y"), j, "2");
  j.lines.clear();
  // A phase runs through both components before the next begins: the two first-frame calls come
  // ahead of either frame call.
  w.Step(0.001);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"1:first", "2:first", "1:frame", "2:frame", "1:late", "2:late"}));
}

// Adds a recorder to a new object during its own first frame call.
class Spawner : public Component {
 public:
  Journal* journal = nullptr;
  bool spawned = false;
  void OnFrame() override {
    // Without this flag a further recorder would be added on later frames and the second step's
    // lines would no longer match.
    if (spawned) return;
    spawned = true;
    AddRecorder(GetWorld().CreateObject("late"), *journal, "new");
  }
};

TEST(Lifecycle, ComponentCreatedDuringAFrameGetsFirstFrameBeforeEveryFrame) {
  Journal j;
  World w;
  w.CreateObject("s").AddComponent<Spawner>([&](Spawner& s) { s.journal = &j; });
  w.Step(0.016);
  // Created now: its first-frame call comes next frame, before its first every-frame call.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"new:create", "new:enable"}));
  w.Step(0.016);
  // Stops the test here if lines are missing, since the indexing below would read past the end.
  ASSERT_GE(j.lines.size(), 4u);
  EXPECT_EQ(j.lines[2], "new:first");
  EXPECT_EQ(j.lines[3], "new:frame");
}

TEST(Lifecycle, HiddenObjectCreatesAtFirstShowingAndDisablingSkipsCalls) {
  Journal j;
  World w;
  Obj o = w.CreateObject("o");
  // Hidden before the recorder is added, so creation is held back until Show, which then makes the
  // calls at once without waiting for a frame.
  o.Hide();
  auto r = AddRecorder(o, j, "h");
  w.Step(0.016);
  EXPECT_TRUE(j.lines.empty());
  o.Show();
  EXPECT_EQ(j.lines, (std::vector<std::string>{"h:create", "h:enable"}));
  r->SetEnabled(false);
  EXPECT_EQ(j.lines.back(), "h:disable");
  j.lines.clear();
  w.Step(0.016);
  EXPECT_TRUE(j.lines.empty());
  // The component was disabled before it had seen a frame, so its first-frame call is still owed
  // and comes now, after enable.
  r->SetEnabled(true);
  w.Step(0.016);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"h:enable", "h:first", "h:frame", "h:late"}));
}

TEST(Lifecycle, HidingAParentStopsItsChildren) {
  Journal j;
  World w;
  Obj parent = w.CreateObject("p");
  Obj child = w.CreateObject("c", parent);
  AddRecorder(child, j, "c");
  w.Step(0.016);
  parent.Hide();
  // Hiding the parent leaves the child's own shown flag alone; only the state worked out through
  // the hierarchy changes.
  EXPECT_FALSE(child.IsShownInHierarchy());
  EXPECT_TRUE(child.IsShown());
  EXPECT_EQ(j.lines.back(), "c:disable");
  j.lines.clear();
  w.Step(0.016);
  EXPECT_TRUE(j.lines.empty());
}

TEST(Lifecycle, ConstructionDefersCreationUntilFieldsAreSet) {
  Journal j;
  World w;
  {
    // OnCreate waits for the end of this block. The recorder has no journal until the assignments
    // below, so an earlier call would leave no line.
    World::Construction scope(w);
    auto r = w.CreateObject("a").AddComponent<Recorder>();
    EXPECT_TRUE(j.lines.empty());
    r->journal = &j;
    r->label = "a";
  }
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a:create", "a:enable"}));
}

TEST(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
  Journal j;
  World w;
  Obj o = w.CreateObject("gone");
  AddRecorder(o, j, "g");
  w.Step(0.016);
  j.lines.clear();
  o.Destroy();
  EXPECT_TRUE(o);  // still there during this frame
  // The two frames of 0.016 s add up to 0.032 s, past one physics step of 0.02 s, which is why a
  // step line appears in this frame.
  w.Step(0.016);
  EXPECT_FALSE(o);
  // It ran this frame, then went at its end: no frame calls after that.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"g:step", "g:frame", "g:late", "g:disable", "g:destroy"}));
  j.lines.clear();
  w.Step(0.016);
  EXPECT_TRUE(j.lines.empty());
}

// Counts before it throws, so the count shows that the callback is still called on the frame after
// an error.
class Thrower : public Component {
 public:
  int frames = 0;
  void OnFrame() override {
    ++frames;
    throw std::runtime_error("boom");
  }
};

TEST(Lifecycle, AnErrorEscapingACallbackIsLoggedAndTheFrameGoesOn) {
  Journal j;
  World w;
  auto t = w.CreateObject("t").AddComponent<Thrower>();
  AddRecorder(w.CreateObject("after"), j, "after");
  w.Step(0.016);
  w.Step(0.016);
  EXPECT_EQ(t->frames, 2);
  EXPECT_EQ(j.IndexOf("after:frame") >= 0, true);
  EXPECT_EQ(test_support::Logged(w).CountLevel(LogLevel::Error), 2u);
  EXPECT_TRUE(test_support::Logged(w).ContainsPart("Thrower.OnFrame: boom"));
}

TEST(Lifecycle, TimeScaleZeroStopsPhysicsSteps) {
  Journal j;
  World w;
  AddRecorder(w.CreateObject("a"), j, "a");
  w.Step(0.02);
  w.SetTimeScale(0);
  j.lines.clear();
  // Frames go on at time scale zero, but with a delta of 0 no game time builds up towards a
  // physics step.
  w.Run(1.0, 50);
  EXPECT_FALSE(j.Has("a:step"));
  EXPECT_TRUE(j.Has("a:frame"));
  EXPECT_DOUBLE_EQ(w.GetTime().delta, 0.0);
  w.SetTimeScale(1);
  j.lines.clear();
  w.Step(0.1);  // five steps of 0.02
  EXPECT_EQ(std::count(j.lines.begin(), j.lines.end(), "a:step"), 5);
}

TEST(Lifecycle, FrameTimeIsCappedAndScaled) {
  World w;
  w.SetTimeScale(0.5);
  w.Step(10.0);
  // The cap comes before the scale: 10 s is cut to 1/3 s and then halved to about 0.167 s. Scaling
  // first would give 5 s, capped to 1/3 s.
  EXPECT_NEAR(w.GetTime().delta, (1.0 / 3) * 0.5, 1e-9);
}

}  // namespace engine_test
