// On-screen joysticks, hold buttons and the headless input sources that
// drive them through the world's pointer path.

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/input/fingers.h"
#include "platform/input/hold_button.h"
#include "platform/input/joystick.h"
#include "tests/support/steering_script.h"

namespace input_test {

namespace {

using engine::Obj;
using engine::Vec2;
using engine::World;

constexpr double kFrame = 1.0 / 60;

// Gives each test a fresh world. Down, Move and Up queue events for the default pointer, and the
// controls see them once Frame steps the world. The fixture can share its name with the engine's
// Input because only Obj, Vec2 and World are brought in from that namespace.
class Input : public ::testing::Test {
 protected:
  // A joystick element of `w` x `h` pixels centred at `at`.
  template <class Kind>
  engine::Ref<input::Joystick> Stick(Vec2 at, float w = 400, float h = 400) {
    Obj o = world.CreateObject("Stick");
    o.SetPosition({at.x, at.y, 0});
    o.AddComponent<engine::Widget>([&](engine::Widget& wd) {
      wd.width = w;
      wd.height = h;
    });
    // A range of 100 pixels makes the expected values easy to work out: 50 pixels from the base is
    // a deflection of 0.5.
    return o.AddComponent<Kind>([](input::Joystick& j) { j.handle_range = 100; });
  }
  engine::Ref<input::HoldButton> Button(const char* name, Vec2 at) {
    Obj o = world.CreateObject(name);
    o.SetPosition({at.x, at.y, 0});
    o.AddComponent<engine::Widget>([](engine::Widget& wd) {
      wd.width = 200;
      wd.height = 200;
    });
    return o.AddComponent<input::HoldButton>();
  }
  void Down(Vec2 p) { world.GetInput().PointerDown(p); }
  void Move(Vec2 p) { world.GetInput().PointerMove(p); }
  void Up(Vec2 p) { world.GetInput().PointerUp(p); }
  void Frame() { world.Step(kFrame); }

  World world;
};

// Screen y grows downwards while the direction's y grows upwards, so a drag from y 1100 to 1040
// reads +0.6.
struct DragCase {
  Vec2 press, drag;
  float x, y;  // the direction read
};

class DynamicDrag : public Input, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DynamicDrag, TheBaseIsWhereThePointerWentDown) {
  const DragCase c = GetParam();
  auto stick = Stick<input::DynamicJoystick>({500, 1000});
  Down(c.press);
  Move(c.drag);
  Frame();
  EXPECT_TRUE(stick->Held());
  EXPECT_EQ(stick->Base(), c.press);
  EXPECT_NEAR(stick->Direction().x, c.x, 1e-5);
  EXPECT_NEAR(stick->Direction().y, c.y, 1e-5);
}

// The offset is divided by the range and shortened to length 1 if longer. From (500, 1000) to
// (800, 1400) the offset is (300, 400), of length 500, which gives (0.6, -0.8). An offset of 3
// pixels is 0.03 of the range and reads as zero.
INSTANTIATE_TEST_SUITE_P(Drags, DynamicDrag,
                         ::testing::Values(DragCase{{400, 900}, {450, 900}, 0.5f, 0},      // right, half way
                                           DragCase{{600, 1100}, {600, 1040}, 0, 0.6f},   // up the screen is +y
                                           DragCase{{500, 1000}, {200, 1000}, -1, 0},     // beyond the range: clamped
                                           DragCase{{500, 1000}, {580, 1060}, 0.8f, -0.6f},
                                           DragCase{{500, 1000}, {800, 1400}, 0.6f, -0.8f},  // unit length kept
                                           DragCase{{500, 1000}, {503, 1000}, 0, 0}));       // inside the dead zone

TEST_F(Input, AFixedJoystickMeasuresFromItsCentre) {
  auto stick = Stick<input::FixedJoystick>({500, 1000});
  Down({450, 1000});  // pressed off centre: already deflected
  Frame();
  EXPECT_EQ(stick->Base(), (Vec2{500, 1000}));
  EXPECT_NEAR(stick->Direction().x, -0.5f, 1e-5);
  // 70 pixels from the centre gives 0.7. Measured from the press at 450 it would be 120 pixels and
  // clamp to 1.
  Move({570, 1000});
  Frame();
  EXPECT_NEAR(stick->Direction().x, 0.7f, 1e-5);
}

TEST_F(Input, ReleasingOrHidingReturnsTheDirectionToZero) {
  auto stick = Stick<input::DynamicJoystick>({500, 1000});
  Down({500, 1000});
  Move({580, 1000});
  Frame();
  // Without a real deflection first, the zero after the release would prove nothing.
  ASSERT_NEAR(stick->Direction().x, 0.8f, 1e-5);
  Up({580, 1000});
  Frame();
  EXPECT_FALSE(stick->Held());
  EXPECT_EQ(stick->Direction(), (Vec2{}));

  Down({500, 1000});
  Move({440, 1000});
  Frame();
  ASSERT_NEAR(stick->Direction().x, -0.6f, 1e-5);
  // No Frame follows before the check, so hiding has to reset the direction itself.
  stick->Object().Hide();
  EXPECT_EQ(stick->Direction(), (Vec2{}));
  // Drags after the release do not move it.
  stick->Object().Show();
  // The pointer never came up, but hiding ended the joystick's hold on it. Moving it again is not
  // enough; a new press is needed.
  Move({560, 1000});
  Frame();
  EXPECT_EQ(stick->Direction(), (Vec2{}));
}

TEST_F(Input, APressOutsideTheElementDoesNotTakeTheJoystick) {
  // The element covers x 400 to 600, so the press at 900 misses it, and moving afterwards does not
  // make it take the pointer.
  auto stick = Stick<input::DynamicJoystick>({500, 1000}, 200, 200);
  Down({900, 1000});
  Move({950, 1000});
  Frame();
  EXPECT_FALSE(stick->Held());
  EXPECT_EQ(stick->Direction(), (Vec2{}));
}

TEST_F(Input, AHoldButtonReportsPressAndRelease) {
  auto button = Button("Right", {800, 1600});
  int presses = 0, releases = 0;
  button->on_press.AddListener([&] { ++presses; });
  button->on_release.AddListener([&] { ++releases; });
  Down({800, 1600});
  Frame();
  EXPECT_TRUE(button->Held());
  EXPECT_EQ(presses, 1);
  Move({100, 100});  // slides off: still held until the pointer comes up
  Frame();
  EXPECT_TRUE(button->Held());
  Up({100, 100});
  Frame();
  EXPECT_FALSE(button->Held());
  EXPECT_EQ(releases, 1);

  // Not interactable: no press. Hidden while held: released.
  button->interactable = false;
  Down({800, 1600});
  Frame();
  EXPECT_EQ(presses, 1);
  Up({800, 1600});
  button->interactable = true;
  // The release of the refused press, the switch back and this new press all fall before one
  // Frame. The button must be interactable again by the time that Frame delivers them.
  Down({800, 1600});
  Frame();
  ASSERT_TRUE(button->Held());
  button->Object().Hide();
  EXPECT_FALSE(button->Held());
  // Only hiding raises the count from 1 to 2. The release of the refused press does not count, and
  // no Frame is needed.
  EXPECT_EQ(releases, 2);
}

TEST_F(Input, AJoystickThumbHoldsTheDeflectionItIsAskedFor) {
  auto stick = Stick<input::FixedJoystick>({500, 1000});
  input::JoystickThumb thumb(world, stick->Object());
  // 2.0 is past full deflection and is expected back as 1.0. The thumb stays down from one value
  // to the next, so each Steer moves it from where the last one left it.
  for (float x : {0.5f, -0.9f, 1.0f, 0.0f, 2.0f}) {
    SCOPED_TRACE(x);
    thumb.Steer(x);
    Frame();
    EXPECT_NEAR(stick->Direction().x, std::clamp(x, -1.0f, 1.0f), 1e-5);
    EXPECT_EQ(stick->Direction().y, 0);
  }
  thumb.Lift();
  Frame();
  EXPECT_FALSE(stick->Held());
  // A hidden joystick cannot be held; shown again, the thumb takes it anew.
  stick->Object().Hide();
  thumb.Steer(0.4f);
  Frame();
  EXPECT_FALSE(stick->Held());
  stick->Object().Show();
  thumb.Steer(0.4f);
  Frame();
  EXPECT_NEAR(stick->Direction().x, 0.4f, 1e-5);
}

TEST_F(Input, AButtonThumbHoldsOneDirectionButtonAtATime) {
  auto right = Button("Right", {800, 1600}), left = Button("Left", {200, 1600});
  input::ButtonThumb thumb(world, right->Object(), left->Object());
  // The step from 0.9 to -0.5 must let go of one button and press the other within a single frame.
  // 0.1 presses neither and -0.3 presses the left, so small values count as neutral.
  struct {
    float x;
    bool right, left;
  } steps[] = {{0.8f, true, false}, {0.9f, true, false}, {-0.5f, false, true}, {0.1f, false, false}, {-0.3f, false, true}};
  for (auto s : steps) {
    SCOPED_TRACE(s.x);
    thumb.Steer(s.x);
    Frame();
    EXPECT_EQ(right->Held(), s.right);
    EXPECT_EQ(left->Held(), s.left);
  }
  thumb.Lift();
  Frame();
  EXPECT_FALSE(left->Held());
}

TEST_F(Input, ASteeringScriptPlaysItsCuesInGameTime) {
  auto stick = Stick<input::FixedJoystick>({500, 1000});
  auto script = world.CreateObject("Script").AddComponent<test_support::SteeringScript>([&](test_support::SteeringScript& s) {
    s.thumb = std::make_shared<input::JoystickThumb>(world, stick->Object());
    // Each cue is a game time in seconds and the deflection to hold from then on.
    s.cues = {{0, 0.5f}, {1, -0.5f}, {2, 0}};
  });
  world.Run(0.5);
  EXPECT_NEAR(stick->Direction().x, 0.5f, 1e-5);
  world.SetTimeScale(0);  // game time stands: the cue at 1 s waits
  // These two seconds add no game time, so the clock stays at 0.5 s. The next run takes it to 1.25
  // s, past the cue at 1, and the last to 2.25 s, past the cue at 2.
  world.Run(2);
  EXPECT_NEAR(stick->Direction().x, 0.5f, 1e-5);
  world.SetTimeScale(1);
  world.Run(0.75);
  EXPECT_NEAR(stick->Direction().x, -0.5f, 1e-5);
  EXPECT_FLOAT_EQ(script->Current(), -0.5f);
  world.Run(1);
  EXPECT_EQ(stick->Direction().x, 0);
  script->SetEnabled(false);  // stopping lifts the thumb
  // The lift reaches the joystick as a pointer event, so it takes a frame to show.
  Frame();
  EXPECT_FALSE(stick->Held());
}

}  // namespace

}  // namespace input_test
