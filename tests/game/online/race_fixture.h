#pragma once
// The race rig as a test fixture: its steps that must succeed end the test when they do not.

#include <gtest/gtest.h>

#include "tests/game/online/race_rig.h"

namespace online_test {

class RaceTest : public testing::Test, public RaceRig {
 protected:
  void PeerWaitsInARoom() { ASSERT_TRUE(RaceRig::PeerWaitsInARoom()) << "the peer has no room"; }
  void RaceBegins() { ASSERT_TRUE(RaceRig::RaceBegins()) << "the countdown did not end"; }
};

}  // namespace online_test
