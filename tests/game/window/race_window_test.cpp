// The race drawn in a window (SDL's offscreen driver): once the countdown has
// ended both boats are on the river, each racer's card is filled, and the
// frame looks like its reference.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window/window.h"
#include "tests/game/online/race_fixture.h"
#include "tests/platform/window/offscreen_window.h"
#include "tests/platform/window/screenshots.h"

namespace window_test {
namespace {

class RaceInWindow : public online_test::RaceTest {
 protected:
  void SetUp() override {
    std::string error;
    win = OpenOffscreenWindow(error);
    ASSERT_TRUE(win) << error;
    win->Attach(device);
  }
  void TearDown() override { win.reset(); }
  std::unique_ptr<window::Window> win;
};

TEST_F(RaceInWindow, BothBoatsAndBothCardsShowOnceTheRaceRuns) {
  ASSERT_NO_FATAL_FAILURE(RaceBegins());
  PeerAnnounces();
  // The peer's boat a little ahead in its lane, where the camera sees it.
  peer_racer.SetPosition({0.4f, 0.15f, 6});
  peer_client->SendTransform(peer_racer.Require<net::NetworkIdentity>(), peer_racer.Position(), {});
  RunFor(1);
  ASSERT_TRUE(Copy());
  EXPECT_TRUE(Op()->MeInfoName.IsShownInHierarchy());
  EXPECT_EQ(Op()->MeInfoName.Require<engine::Label>().text, "Salem");
  EXPECT_EQ(Op()->AnemyInfoName.Require<engine::Label>().text, "Noor");
  EXPECT_TRUE(Op()->_anemy_lebal.IsShown()) << "the opponent's name floats over its boat";
  EXPECT_TRUE(shots::MatchesReference(win->ReadPixels(), REFERENCE_DIR, "race"));
}

}  // namespace
}  // namespace window_test
