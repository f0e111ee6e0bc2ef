// The menu's friends window drawn in a window (SDL's offscreen driver): a
// signed-in player with one pending request and one friend opens it from the
// "Friends" button, and it looks like its reference.

#include <gtest/gtest.h>

#include <cstdlib>

#include "apps/controls/window_controls.h"
#include "game/scenes/scenes.h"
#include "game/shell/scene_names.h"
#include "game/social/Friends.h"
#include "game/social/FrinedsRequst.h"
#include "platform/window/window.h"
#include "tests/game/account/account_world.h"
#include "tests/platform/window/offscreen_window.h"
#include "tests/platform/window/screenshots.h"

namespace window_test {
namespace {

using account_test::NamedProfile;

class FriendsInWindow : public account_test::AccountWorld {
 protected:
  void SetUp() override {
    std::string error;
    win = OpenOffscreenWindow(error);
    ASSERT_TRUE(win) << error;
    win->Attach(world);
    app::InstallWindowControls(*win, true);
    scenes::RegisterAll(world);
  }
  void Click(const std::string& name) {
    engine::Obj o = world.Find(name);
    ASSERT_TRUE(o) << name;
    ASSERT_TRUE(world.GetInput().WidgetAt(o.Require<engine::Widget>().Center()) == o) << name << " is covered";
    engine::Vec2 at = win->Box().ToWindow(o.Require<engine::Widget>().Center());
    window::events::MouseButton(at.x, at.y, true);
    window::events::MouseButton(at.x, at.y, false);
    Frames(3);
  }
  // Steps frames until `done` holds, at most `frames` of them.
  template <class F>
  bool FramesUntil(F done, int frames = 60 * 12) {
    for (int i = 0; i < frames && !done(); ++i) Frames(1);
    return done();
  }
  std::unique_ptr<window::Window> win;
};

TEST_F(FriendsInWindow, TheWindowWithARequestAndAFriendLooksAsItShould) {
  const std::string uid = auth->AddAccount("salem@river.io", "secret12");
  User requester = NamedProfile("uid-noor"), friend_ = NamedProfile("uid-hadi");
  requester.Name = "Noor";
  requester.Gender = u'F';
  requester.Avatar = 2;
  friend_.Name = "Hadi";
  friend_.Avatar = 3;
  User own = NamedProfile(uid);
  own.FriendsRequsts = {requester.ID};
  own.Friends = {friend_.ID};
  for (const User& u : {requester, friend_, own}) store->Put("User/" + u.ID, json::Write(u));

  world.GetScenes().Load(kSinglePlayerScene);
  Frames(1);
  ASSERT_TRUE(FramesUntil([&] { return !world.Find("LoadingOverlay"); }));
  Click("UpSignInButton");
  Click("LoginEmail");
  window::events::Text("salem@river.io");
  Click("LoginPassword");
  window::events::Text("secret12");
  Frames(2);
  Click("LoginButton");
  ASSERT_TRUE(FramesUntil([&] {
    engine::Obj friends = world.Find("MassegesButton");
    return friends && friends.Require<engine::Button>().interactable && !world.Find("LoadingOverlay");
  }));
  Click("MassegesButton");
  ASSERT_TRUE(FramesUntil([&] {
    auto requests = world.FindComponents<FrinedsRequst>();
    auto friends = world.FindComponents<Friends>();
    return requests.size() == 1 && friends.size() == 1 && requests[0]->UpdateInfo && friends[0]->UpdateInfo;
  }));
  Frames(3);
  EXPECT_TRUE(shots::MatchesReference(win->ReadPixels(), REFERENCE_DIR, "friends"));
  Click("AcceptRequest");
  EXPECT_TRUE(FramesUntil([&] { return world.FindComponents<FrinedsRequst>().empty(); }));
}

}  // namespace
}  // namespace window_test
