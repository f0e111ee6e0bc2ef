#pragma once
// A fresh world per test, with the static holders back at their start values.

#include <gtest/gtest.h>

#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "platform/engine/engine.h"

namespace test_support {

constexpr double kFrame = 1.0 / 60;

class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    PlayerSet::Reset();
    SignInInfo::Reset();
  }
  void TearDown() override {
    PlayerSet::Reset();
    SignInInfo::Reset();
  }
  // Advances one frame at 60 fps.
  void Frame() { world.Step(kFrame); }

  engine::World world;
};

}  // namespace test_support
