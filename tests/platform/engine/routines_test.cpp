/*
 * Covers how a component's coroutines are resumed, held, ended and refused. The small components
 * here start routines that leave a mark when they get past their wait, and the tests advance the
 * world and look for the mark. The scheduler's pending count shows whether an ended routine is
 * really gone.
 */
#include <gtest/gtest.h>

#include "tests/platform/engine/recorder.h"
#include "tests/support/log_recorder.h"

using namespace engine;

namespace engine_test {

namespace {

class Waiter : public Component {
 public:
  std::vector<std::string> events;
  // The tag is taken by value so that the coroutine keeps its own copy; a reference to the
  // caller's temporary would dangle once the routine is suspended.
  Routine After(double s, std::string tag) {
    co_await Wait(s);
    events.push_back(tag);
  }
  Routine EndOfFrameThenMark() {
    co_await EndOfFrame();
    events.push_back("eof");
  }
  // These lines mix with the routines' tags in events, which is why the tests count or search for
  // a tag and do not compare the whole list.
  void OnLateFrame() override { events.push_back("late"); }
};

}  // namespace

TEST(Routines, WaitsInGameTimeAndHoldAtTimeScaleZero) {
  World w;
  auto c = w.CreateObject("w").AddComponent<Waiter>();
  c->StartRoutine(c->After(1.0, "done"));
  w.Run(0.5, 60);
  w.SetTimeScale(0);
  // The frozen five seconds must not count towards the wait: 0.5 + 0.45 = 0.95 s is still short of
  // 1.0 s, and the last 0.1 s passes it.
  w.Run(5.0, 60);  // five real seconds frozen
  EXPECT_TRUE(c->events.empty() || c->events.back() != "done");
  EXPECT_EQ(std::count(c->events.begin(), c->events.end(), "done"), 0);
  w.SetTimeScale(1);
  w.Run(0.45, 60);
  EXPECT_EQ(std::count(c->events.begin(), c->events.end(), "done"), 0);
  w.Run(0.1, 60);
  EXPECT_EQ(std::count(c->events.begin(), c->events.end(), "done"), 1);
}

TEST(Routines, SeveralPendingRoutinesEachResumeOnTheirOwn) {
  World w;
  auto c = w.CreateObject("w").AddComponent<Waiter>();
  c->StartRoutine(c->After(0.3, "b"));
  c->StartRoutine(c->After(0.1, "a"));
  c->StartRoutine(c->After(0.5, "c"));
  std::vector<std::string> seen;
  // Sixty steps make one second, past the longest wait of 0.5 s. A tag is noted when it first
  // appears, so seen ends up in order of resuming, not of starting.
  for (int i = 0; i < 60; ++i) {
    w.Step(1.0 / 60);
    for (auto& e : c->events)
      if (e != "late" && std::find(seen.begin(), seen.end(), e) == seen.end()) seen.push_back(e);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Routines, WaitOfZeroResumesNextFrame) {
  World w;
  auto c = w.CreateObject("w").AddComponent<Waiter>();
  w.SetTimeScale(0);
  // StartRoutine does not run past the wait, even one of zero. The next frame does, although at
  // time scale zero no game time has gone by.
  c->StartRoutine(c->After(0.0, "zero"));
  EXPECT_TRUE(c->events.empty());
  w.Step(1.0 / 60);
  EXPECT_NE(std::find(c->events.begin(), c->events.end(), "zero"), c->events.end());
}

TEST(Routines, HidingTheObjectEndsItsRoutinesAndShowingDoesNotRevive) {
  World w;
  Obj o = w.CreateObject("w");
  auto c = o.AddComponent<Waiter>();
  c->StartRoutine(c->After(0.2, "x"));
  // No frame passes between Hide and Show, so the routine must be ended by Hide itself and not by
  // a later check of whether the object is shown.
  o.Hide();
  o.Show();
  w.Run(1.0, 60);
  EXPECT_EQ(std::count(c->events.begin(), c->events.end(), "x"), 0);
  EXPECT_EQ(w.GetScheduler().PendingCount(), 0u);
}

TEST(Routines, DisablingTheComponentDoesNotEndItsRoutines) {
  World w;
  auto c = w.CreateObject("w").AddComponent<Waiter>();
  c->StartRoutine(c->After(0.2, "x"));
  // Unlike hiding the object, this leaves the routine alone.
  c->SetEnabled(false);
  w.Run(0.5, 60);
  EXPECT_EQ(std::count(c->events.begin(), c->events.end(), "x"), 1);
}

TEST(Routines, DestroyingTheObjectEndsItsRoutines) {
  World w;
  Obj o = w.CreateObject("w");
  auto c = o.AddComponent<Waiter>();
  c->StartRoutine(c->After(0.2, "x"));
  o.Destroy();
  w.Run(1.0, 60);
  EXPECT_FALSE(c);
  EXPECT_EQ(w.GetScheduler().PendingCount(), 0u);
}

TEST(Routines, EndOfFrameResumesAfterTheFramesOtherWork) {
  World w;
  auto c = w.CreateObject("w").AddComponent<Waiter>();
  w.Step(0.016);
  c->events.clear();
  c->StartRoutine(c->EndOfFrameThenMark());
  w.Step(0.016);
  // Started outside a frame: it resumes at the end of the next frame, after late calls.
  EXPECT_EQ(c->events, (std::vector<std::string>{"late", "eof"}));
}

TEST(Routines, RepeatingCallGoesOnWhileHiddenAndEndsWhenDestroyed) {
  World w;
  Obj o = w.CreateObject("r");
  auto c = o.AddComponent<Waiter>();
  int calls = 0;
  // The first call is due after 0.5 s and the rest 1.0 s apart, at 0.5, 1.5 and 2.5 s. The run to
  // 0.51 s gives one call and the hidden two seconds, to 2.51 s, give two more.
  c->InvokeRepeating([&] { ++calls; }, 0.5, 1.0);
  w.Run(0.49, 100);
  EXPECT_EQ(calls, 0);
  w.Run(0.02, 100);
  EXPECT_EQ(calls, 1);
  o.Hide();
  w.Run(2.0, 100);
  EXPECT_EQ(calls, 3);
  o.Destroy();
  w.Run(3.0, 100);
  EXPECT_EQ(calls, 3);
}

TEST(Routines, RepeatingCallCanCancelItself) {
  World w;
  auto c = w.CreateObject("r").AddComponent<Waiter>();
  int calls = 0;
  RoutineId id = 0;
  // The lambda captures id by reference because its value is known only once InvokeRepeating has
  // returned. Captured by value it would still be 0 when CancelInvoke is called.
  id = c->InvokeRepeating(
      [&] {
        if (++calls == 3) c->CancelInvoke(id);
      },
      0.1, 0.1);
  w.Run(2.0, 60);
  EXPECT_EQ(calls, 3);
}

// Throws after a wait, so the error comes up while the world is running frames and not inside
// StartRoutine.
class Throwing : public Component {
 public:
  Routine Fail() {
    co_await NextFrame();
    throw MissingObject("missing object");
  }
};

TEST(Routines, AnErrorInARoutineIsLoggedAndEndsOnlyThatRoutine) {
  World w;
  auto c = w.CreateObject("t").AddComponent<Throwing>();
  c->StartRoutine(c->Fail());
  w.Run(0.1, 60);
  EXPECT_TRUE(test_support::Logged(w).ContainsPart("routine: missing object"));
  EXPECT_EQ(w.GetScheduler().PendingCount(), 0u);
}

class Conditional : public Component {
 public:
  bool flag = false;
  bool done = false;
  Routine Go() {
    // The lambda reads flag through this at each check, so a change made from outside after the
    // routine has started is seen.
    co_await WaitUntil([this] { return flag; });
    done = true;
  }
};

TEST(Routines, WaitUntilResumesWhenTheConditionHolds) {
  World w;
  auto c = w.CreateObject("c").AddComponent<Conditional>();
  c->StartRoutine(c->Go());
  w.Run(1.0, 60);
  EXPECT_FALSE(c->done);
  c->flag = true;
  w.Step(0.016);
  EXPECT_TRUE(c->done);
}

TEST(Routines, StartingOnAHiddenObjectIsRefused) {
  World w;
  Obj o = w.CreateObject("h");
  auto c = o.AddComponent<Waiter>();
  o.Hide();
  // An id of 0 means that no routine was started.
  EXPECT_EQ(c->StartRoutine(c->After(0.1, "x")), 0u);
  EXPECT_EQ(w.GetScheduler().PendingCount(), 0u);
}

}  // namespace engine_test
