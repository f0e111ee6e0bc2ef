/*
 * Exercises widgets, and work handed to the main thread, by driving a World the way a player or a
 * background thread would. Pointer, tap and typing calls on Input are only queued; Step delivers
 * them to the widgets, whose listeners then change local counters or text that the tests read.
 * Each check on a delivered event therefore follows a Step, while WidgetAt answers at once. The
 * last two tests post work from another thread and join it before looking at the result.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/tasks/task.h"

using namespace engine;

namespace engine_test {

namespace {

// Builds a 200 by 80 button centred on `at`. The listener keeps the raw `clicks` pointer, so the
// counter must outlive the button's last click.
Obj MakeButton(World& w, const std::string& name, Vec2 at, int* clicks) {
  Obj o = w.CreateObject(name);
  o.SetPosition({at.x, at.y, 0});
  o.AddComponent<Widget>([](Widget& wd) {
    wd.width = 200;
    wd.height = 80;
  });
  auto b = o.AddComponent<Button>();
  b->on_click.AddListener([clicks] { ++*clicks; });
  return o;
}

}  // namespace

TEST(Widgets, AButtonIsPressedThroughThePointerPath) {
  World w;
  int clicks = 0;
  Obj b = MakeButton(w, "Start", {500, 900}, &clicks);
  w.GetInput().Tap(b);
  EXPECT_EQ(clicks, 0);  // delivered with the next frame
  w.Step(0.016);
  EXPECT_EQ(clicks, 1);
  // A press that is released outside the button is no click.
  w.GetInput().PointerDown({500, 900});
  // The press began on the button, but the release point (10, 10) is far outside its area, x 400
  // to 600 and y 860 to 940.
  w.GetInput().PointerUp({10, 10});
  w.Step(0.016);
  EXPECT_EQ(clicks, 1);
  // Not interactable, or hidden: nothing.
  b.GetComponent<Button>()->interactable = false;
  w.GetInput().Tap(b);
  // The tap is delivered here, so this Step has to run before the button is made interactable
  // again.
  w.Step(0.016);
  b.GetComponent<Button>()->interactable = true;
  b.Hide();
  w.GetInput().PointerDown({500, 900});
  w.GetInput().PointerUp({500, 900});
  w.Step(0.016);
  EXPECT_EQ(clicks, 1);
}

// Records the pointer events its object receives.
class Drags : public Component {
 public:
  void OnPointerDown(PointerEvent& e) override { log.push_back("down " + std::to_string(e.pointer_id)); }
  void OnDrag(PointerEvent& e) override { log.push_back("drag " + std::to_string(e.pointer_id)); }
  void OnPointerUp(PointerEvent& e) override { log.push_back("up " + std::to_string(e.pointer_id)); }
  std::vector<std::string> log;
};

TEST(Widgets, TwoFingersHoldAStickAndTapAButtonAtOnce) {
  World w;
  int clicks = 0;
  MakeButton(w, "Pause", {900, 100}, &clicks);
  Obj stick = w.CreateObject("Stick");
  stick.SetPosition({500, 1400, 0});
  stick.AddComponent<Widget>([](Widget& wd) {
    // At (500, 1400) this covers x 0 to 1000 and y 1000 to 1800, clear of the button at y 60 to
    // 140. The two fingers thus land on different widgets.
    wd.width = 1000;
    wd.height = 800;
  });
  auto drags = stick.AddComponent<Drags>();
  Input& in = w.GetInput();
  in.PointerDown({500, 1400}, 1);  // the thumb on the stick
  in.PointerDown({900, 100}, 2);   // another finger on the button
  in.PointerMove({560, 1400}, 1);  // the thumb drags on
  // Finger 2 is released between two moves of finger 1. Each pointer id has its own target, so
  // this neither ends nor diverts the stick's drag.
  in.PointerUp({900, 100}, 2);
  in.PointerMove({600, 1400}, 1);
  w.Step(0.016);
  EXPECT_EQ(clicks, 1) << "the second finger's tap clicks the button";
  EXPECT_EQ(drags->log, (std::vector<std::string>{"down 1", "drag 1", "drag 1"}))
      << "the thumb's drags stay with the stick";
  EXPECT_TRUE(in.PointerHeld()) << "the thumb is still down";
  in.PointerUp({600, 1400}, 1);
  in.PointerUp({600, 1400}, 3);  // a finger that never went down releases nothing
  w.Step(0.016);
  EXPECT_EQ(drags->log.back(), "up 1");
  // One down, two drags and one up make four entries; finger 3 adds none.
  EXPECT_EQ(drags->log.size(), 4u);
  EXPECT_FALSE(in.PointerHeld());
}

TEST(Widgets, TheTopmostWidgetTakesThePress) {
  World w;
  int below = 0, above = 0;
  MakeButton(w, "below", {500, 900}, &below);
  MakeButton(w, "above", {520, 900}, &above);
  // The buttons span x 400 to 600 and 420 to 620, so 510 lies in both. The one created later is on
  // top.
  w.GetInput().PointerDown({510, 900});
  w.GetInput().PointerUp({510, 900});
  w.Step(0.016);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
}

TEST(Widgets, AWindowBroughtToTheFrontTakesThePressWithItsLaterChildren) {
  World w;
  int window_clicks = 0, later_clicks = 0;
  // Both buttons cover the same area, so stacking order alone decides which gets the press.
  Obj window = MakeButton(w, "window", {500, 900}, &window_clicks);
  Obj later = MakeButton(w, "later", {500, 900}, &later_clicks);
  auto press = [&] {
    w.GetInput().PointerDown({500, 900});
    w.GetInput().PointerUp({500, 900});
    w.Step(0.016);
  };
  press();
  EXPECT_EQ(later_clicks, 1);
  window.BringToFront();
  press();
  EXPECT_EQ(window_clicks, 1);
  // A child made after the raise lies with its window, over "later".
  Obj made_under = w.CreateObject("made under", window);
  made_under.SetPosition({500, 900, 0});
  made_under.AddComponent<Widget>([](Widget& wd) {
    wd.width = 10;
    wd.height = 10;
  });
  EXPECT_EQ(w.GetInput().WidgetAt({500, 900}), made_under);
  // Raising "later" puts it above the whole window, including the child that covered it a moment
  // ago.
  later.BringToFront();
  EXPECT_EQ(w.GetInput().WidgetAt({500, 900}), later);
}

TEST(Widgets, AnInputFieldIsTypedIntoAfterATap) {
  World w;
  Obj f = w.CreateObject("Email");
  f.SetPosition({300, 300, 0});
  f.AddComponent<Widget>();
  // The limit leaves room for 5 characters after the 7 of "player@", giving "player@examp".
  // Backspace then removes the "p".
  auto field = f.AddComponent<InputField>([](InputField& in) { in.character_limit = 12; });
  std::string ended;
  int changes = 0;
  field->on_value_changed.AddListener([&](const std::string&) { ++changes; });
  field->on_end_edit.AddListener([&](const std::string& t) { ended = t; });
  w.GetInput().TypeText("ignored");  // nothing focused yet
  w.GetInput().TypeInto(f, "player@");
  w.GetInput().TypeText("example.com");  // cut at the limit
  w.GetInput().PressKey(Key::Backspace);
  w.GetInput().PressKey(Key::Enter);
  w.Step(0.016);
  EXPECT_EQ(field->text, "player@exam");
  EXPECT_EQ(ended, "player@exam");
  // One change for each of the two typing calls that reach the field and one for Backspace. The
  // unfocused text and Enter add none.
  EXPECT_EQ(changes, 3);
  // Enter ends the edit without taking the focus away.
  EXPECT_EQ(w.GetInput().Focused(), f);
}

class Owner : public Component {};

TEST(Widgets, ListenersScopedToAComponentEndWithIt) {
  World w;
  int clicks = 0;
  Obj b = MakeButton(w, "b", {100, 100}, &clicks);
  Obj owner = w.CreateObject("owner");
  auto o = owner.AddComponent<Owner>();
  int scoped = 0;
  // Keep ties the listener to the Owner component, so it goes when that component does, although
  // the button lives on.
  o->Keep(b.GetComponent<Button>()->on_click.AddListener([&] { ++scoped; }));
  w.GetInput().Tap(b);
  w.Step(0.016);
  owner.Destroy();
  // Destruction completes in this Step, so it has to come before the second tap. That tap raises
  // only `clicks`, leaving 1 and 2.
  w.Step(0.016);
  w.GetInput().Tap(b);
  w.Step(0.016);
  EXPECT_EQ(scoped, 1);
  EXPECT_EQ(clicks, 2);
}

TEST(Widgets, QueuedMainThreadWorkRunsInTheNextFrame) {
  World w;
  int ran = 0;
  std::thread t([&] { w.MainThread().Post([&] { ++ran; }); });
  // Joining first shows that the zero below is not a matter of timing: the work is already queued
  // and waits for Step.
  t.join();
  EXPECT_EQ(ran, 0);
  w.Step(0.016);
  EXPECT_EQ(ran, 1);
}

TEST(Widgets, ATaskThatEndsAfterItsWorldIsGoneDropsItsMainThreadWork) {
  tasks::TaskSource<int> source;
  int ran = 0;
  {
    // The block ends the world before the source completes, while the source and the counter live
    // on. Completing the task must then do without the world's queue.
    World w;
    source.GetTask().ContinueOn(w.MainThread(), [&](const tasks::Task<int>&) { ++ran; });
  }
  std::thread t([&] { source.SetResult(1); });
  t.join();
  EXPECT_EQ(ran, 0);
}

}  // namespace engine_test
