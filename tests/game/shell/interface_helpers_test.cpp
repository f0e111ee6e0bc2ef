/*
 * Checks small components that hide, destroy, keep or reveal their objects, and one that acts on
 * pointer events. The timed tests attach a component, run the world to just short of its time,
 * look, then run just past it, leaving a margin of frames on both sides. The destroy_after tests
 * also set the static PlayerSet::GameStart by hand, because the countdown waits for it.
 */
#include <functional>
#include <string>
#include <vector>

#include "game/shell/HideAfterTime.h"
#include "game/shell/ShowAndHideWindows.h"
#include "game/shell/delete_after.h"
#include "game/shell/destroy_after.h"
#include "game/shell/dont_destroy.h"
#include "game/shell/effect_timer.h"
#include "game/shell/screen_touch.h"
#include "game/shell/set_all_enabile.h"
#include "tests/support/log_recorder.h"
#include "tests/support/shell_fixture.h"

using test_support::ShellTest;

// ---- closing a window ----

TEST_F(ShellTest, HidePlaysTheAnimationResumesTheGameAndHidesHalfASecondLater) {
  engine::Obj window = world.CreateObject("Settings");
  auto animator = window.AddComponent<engine::Animator>();
  auto closer = window.AddComponent<ShowAndHideWindows>([&](ShowAndHideWindows& s) { s.an = animator; });
  Frame();
  // Starting from a stopped game means the 1 expected below can only come from closer->Hide(). The
  // window itself is still shown at 0.45 s and gone at 0.55 s.
  world.SetTimeScale(0);
  closer->Hide();
  EXPECT_TRUE(animator->GetBool("Hide"));
  EXPECT_EQ(world.TimeScale(), 1);
  world.Run(0.45);
  EXPECT_TRUE(window.IsShown());
  world.Run(0.1);
  EXPECT_FALSE(window.IsShown());
}

// ---- self-hiding and self-destroying objects ----

TEST_F(ShellTest, HideAfterTimeHidesOnceAndLogsTheName) {
  engine::Obj tip = world.CreateObject("Tip");
  // With a time of 1 the tip is still there at 0.9 s and gone at 1.1 s. The timer does not start
  // over on a later Show, so the log count stays at 1.
  tip.AddComponent<HideAfterTime>([](HideAfterTime& h) { h.time = 1; });
  world.Run(0.9);
  EXPECT_TRUE(tip.IsShown());
  world.Run(0.2);
  EXPECT_FALSE(tip.IsShown());
  EXPECT_EQ(test_support::Logged(world).Count("Tip Is Hide!"), 1u);
  // Shown again after its timer ran: it stays.
  tip.Show();
  world.Run(3);
  EXPECT_TRUE(tip.IsShown());
  EXPECT_EQ(test_support::Logged(world).Count("Tip Is Hide!"), 1u);
}

// One way for an object to destroy itself: `attach` adds the component under test, and `seconds`
// is when the object must be gone.
struct TimedDestruction {
  const char* name;
  std::function<void(engine::Obj)> attach;
  double seconds;
};

TEST_F(ShellTest, SelfDestroyingObjectsGoAfterTheirTime) {
  const std::vector<TimedDestruction> cases = {
      {"delete_after 2 s", [](engine::Obj o) { o.AddComponent<delete_after>([](delete_after& d) { d.Delete_After_ = 2; }); }, 2},
      {"delete_after 0.5 s", [](engine::Obj o) { o.AddComponent<delete_after>([](delete_after& d) { d.Delete_After_ = 0.5f; }); }, 0.5},
      {"effect_timer", [](engine::Obj o) {
         // No time is set on effect_timer here; the object is expected to go between 2.9 and 3.1
         // s.
         o.AddComponent<engine::ParticleEffect>();
         o.AddComponent<effect_timer>();
       }, 3},
  };
  for (const auto& c : cases) {
    engine::Obj object = world.CreateObject(c.name);
    c.attach(object);
    world.Run(c.seconds - 0.1);
    // An Obj converts to false once its object is destroyed, so the handle itself tells whether
    // the object is still alive.
    EXPECT_TRUE(object) << c.name;
    world.Run(0.2);
    EXPECT_FALSE(object) << c.name;
  }
}

TEST_F(ShellTest, DestroyAfterCountsFromTheStartOfTheRun) {
  engine::Obj tutorial = world.CreateObject("tut_object");
  // The first 5 s don't count because GameStart is false. After it turns true, 1 + 1.9 = 2.9 s
  // pass with the object alive, and 0.2 s more takes it past 3, even though the flag was cleared
  // on the way.
  tutorial.AddComponent<destroy_after>([](destroy_after& d) { d.times = 3; });
  world.Run(5);
  EXPECT_TRUE(tutorial);  // the run has not started
  PlayerSet::GameStart = true;
  world.Run(1);
  PlayerSet::GameStart = false;  // a hit does not stop the countdown
  world.Run(1.9);
  EXPECT_TRUE(tutorial);
  world.Run(0.2);
  EXPECT_FALSE(tutorial);
}

TEST_F(ShellTest, DestroyAfterStartsAgainWhenShownAfterBeingHidden) {
  engine::Obj tutorial = world.CreateObject("tut_object");
  tutorial.AddComponent<destroy_after>([](destroy_after& d) { d.times = 2; });
  PlayerSet::GameStart = true;
  world.Run(1);
  // The hide comes 1 s into a 2 s countdown, which would have ended during the next 2 s. After
  // Show the full 2 s count again: alive at 1.9 s, gone at 2.1 s.
  tutorial.Hide();  // ends the waiting destruction
  world.Run(2);
  EXPECT_TRUE(tutorial);
  tutorial.Show();
  world.Run(1.9);
  EXPECT_TRUE(tutorial);
  world.Run(0.2);
  EXPECT_FALSE(tutorial);
}

// ---- scenery, survivors, pointer ----

TEST_F(ShellTest, SceneryStaysHiddenUntilAskedFor) {
  engine::Obj plants = world.CreateObject("Plants");
  auto holder = world.CreateObject("holder").AddComponent<set_all_enabile>([&](set_all_enabile& s) { s.plants = plants; });
  // Nothing in the test hides the plants; the holder has done it by the end of this frame.
  Frame();
  EXPECT_FALSE(plants.IsShown());
  holder->set_all_e(true);
  EXPECT_TRUE(plants.IsShown());
  holder->set_all_e(false);
  EXPECT_FALSE(plants.IsShown());
}

TEST_F(ShellTest, DontDestroyKeepsItsObjectAcrossSceneLoads) {
  world.GetScenes().Register("Next", [](engine::World& w) { w.CreateObject("next-thing"); });
  engine::Obj keeper = world.CreateObject("Music");
  keeper.AddComponent<dont_destroy>();
  // An object without dont_destroy, so its loss shows that the load really cleared the old scene.
  engine::Obj other = world.CreateObject("Other");
  Frame();
  world.GetScenes().Load("Next");
  Frame();
  EXPECT_TRUE(world.Find("next-thing"));
  EXPECT_TRUE(keeper);
  EXPECT_FALSE(other);
}

namespace {

// Moves the event's position, as a handler that maps to local space would.
class PositionShifter : public engine::Component {
 public:
  void OnPointerDown(engine::PointerEvent& e) override { e.position = {1, 2}; }
};

// Remembers the position it was handed.
class PositionReader : public engine::Component {
 public:
  engine::Vec2 seen{-1, -1};
  void OnPointerDown(engine::PointerEvent& e) override { seen = e.position; }
};

}  // namespace

TEST_F(ShellTest, ScreenTouchHandsLaterHandlersTheRawPointerPosition) {
  for (bool with_fix : {false, true}) {
    // Handlers on the pad run in the order they were added. The shifter writes {1, 2} into the
    // event, screen_touch puts the pointer position {510, 905} back, and the reader records what
    // arrives last. Adding screen_touch after the reader would come too late.
    engine::Obj pad = world.CreateObject("pad");
    pad.SetPosition({500, 900, 0});
    pad.AddComponent<engine::Widget>();
    pad.AddComponent<PositionShifter>();
    if (with_fix) pad.AddComponent<screen_touch>();
    auto reader = pad.AddComponent<PositionReader>();
    world.GetInput().PointerDown({510, 905});
    world.GetInput().PointerUp({510, 905});
    Frame();
    const engine::Vec2 expected = with_fix ? engine::Vec2{510, 905} : engine::Vec2{1, 2};
    EXPECT_EQ(reader->seen, expected) << (with_fix ? "with" : "without") << " screen_touch";
    // Removed before the next pass, so that the first pad can't receive the second pass's press.
    pad.Destroy();
    Frame();
  }
}
