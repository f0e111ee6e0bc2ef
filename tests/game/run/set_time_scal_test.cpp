/*
 * Checks that showing a window stops game time and hiding it starts it again. The fixture leaves
 * the window hidden after one frame, so each test opens it itself. The freeze lands one frame
 * after Show, while Hide sets the scale back to 1 at once.
 */
#include "game/run/set_time_scal.h"
#include "tests/support/shell_fixture.h"

namespace {

using test_support::ShellTest;

// ---- a window that freezes the game ----

class FreezingWindow : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    window = world.CreateObject("Pause");
    window.Hide();
    window.AddComponent<set_time_scal>();
    Frame();
  }
  engine::Obj window;
};

TEST_F(FreezingWindow, FreezesOneFrameAfterShowingAndResumesOnHiding) {
  window.Show();
  EXPECT_EQ(world.TimeScale(), 1);
  const double before = world.GetTime().time;
  Frame();  // this frame still runs
  EXPECT_GT(world.GetTime().time, before);
  EXPECT_EQ(world.TimeScale(), 0);
  const double frozen = world.GetTime().time;
  world.Run(1);
  EXPECT_EQ(world.GetTime().time, frozen);
  window.Hide();
  EXPECT_EQ(world.TimeScale(), 1);
  // Opened again: freezes again.
  window.Show();
  Frame();
  EXPECT_EQ(world.TimeScale(), 0);
}

TEST_F(FreezingWindow, ClosingResumesAtNormalSpeedEvenIfPausedBefore) {
  // The scale is already 0 before the window opens, yet closing writes 1 instead of going back to
  // that earlier 0.
  world.SetTimeScale(0);
  window.Show();
  world.Run(0.5);
  window.Hide();
  EXPECT_EQ(world.TimeScale(), 1);
  world.Run(0.5);
  EXPECT_EQ(world.TimeScale(), 1);
}

TEST_F(FreezingWindow, HidingInTheSameFrameCancelsTheFreeze) {
  window.Show();
  window.Hide();
  world.Run(0.5);
  EXPECT_EQ(world.TimeScale(), 1);
}

}  // namespace
