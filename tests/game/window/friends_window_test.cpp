// The menu's social windows drawn in a window (SDL's offscreen driver), each
// like its reference: the friends window of a signed-in player with one
// pending request and one friend, opened from the "Friends" button; the
// invitation popup with a friend's fresh invitation; the profile viewer
// opened from the menu's picture.

#include <gtest/gtest.h>

#include <cstdlib>

#include "apps/controls/window_controls.h"
#include "game/scenes/scenes.h"
#include "game/shell/scene_names.h"
#include "game/social/Friends.h"
#include "game/social/FrinedsRequst.h"
#include "game/social/InviteScript.h"
#include "game/social/service_time.h"
#include "game/social/show_profile.h"
#include "platform/window/window.h"
#include "tests/game/account/account_world.h"
#include "tests/game/window/menu_window.h"
#include "tests/platform/window/screenshots.h"
#include "tests/support/fakes/scripted_time_service.h"

namespace window_test {
namespace {

using account_test::NamedProfile;

class FriendsInWindow : public MenuWindow {
 protected:
  // Stores the records, opens the menu and signs in as the owner of `own`
  // through the sign-in form; true once the menu has loaded its profile.
  bool SignInWith(User own, const std::vector<User>& others) {
    own.ID = auth->AddAccount("salem@river.io", "secret12");
    for (const User& u : others) store->Put("User/" + u.ID, json::Write(u));
    store->Put("User/" + own.ID, json::Write(own));
    world.GetScenes().Load(kSinglePlayerScene);
    Frames(1);
    if (!FramesUntil([&] { return !world.Find("LoadingOverlay"); })) return false;
    Click("UpSignInButton");
    Click("LoginEmail");
    window::events::Text("salem@river.io");
    Click("LoginPassword");
    window::events::Text("secret12");
    Frames(2);
    Click("LoginButton");
    return FramesUntil([&] {
      engine::Obj friends = world.Find("MassegesButton");
      return friends && friends.Require<engine::Button>().interactable && !world.Find("LoadingOverlay");
    });
  }
  // Steps frames until `done` holds, at most `frames` of them.
  template <class F>
  bool FramesUntil(F done, int frames = 60 * 12) {
    for (int i = 0; i < frames && !done(); ++i) Frames(1);
    return done();
  }
};

TEST_F(FriendsInWindow, TheWindowWithARequestAndAFriendLooksAsItShould) {
  User requester = NamedProfile("uid-noor"), friend_ = NamedProfile("uid-hadi");
  requester.Name = "Noor";
  requester.Gender = u'F';
  requester.Avatar = 2;
  friend_.Name = "Hadi";
  friend_.Avatar = 3;
  User own = NamedProfile();
  own.FriendsRequsts = {requester.ID};
  own.Friends = {friend_.ID};
  ASSERT_TRUE(SignInWith(own, {requester, friend_}));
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

TEST_F(FriendsInWindow, TheInvitationPopupShowsTheInvitingFriend) {
  constexpr std::int64_t kNow = 1798192800;  // 2026-12-25T10:00:00 on the service's clock
  auto time = std::make_shared<test_support::ScriptedTimeService>(kNow);
  time->utc_offset = 3600;
  world.GetServices().Provide<TimeService>(time);
  User inviter = NamedProfile("uid-noor");
  inviter.Name = "Noor";
  inviter.Gender = u'F';
  inviter.Avatar = 2;
  User own = NamedProfile();
  own.Friends = {inviter.ID};
  own.InvitePlayers = {inviter.ID, social::FormatStamp({kNow - 10, time->utc_offset})};
  ASSERT_TRUE(SignInWith(own, {inviter}));
  ASSERT_TRUE(FramesUntil([&] {
    auto popups = world.FindComponents<InviteScript>();
    return popups.size() == 1 && popups[0]->InvitePannar.IsShownInHierarchy() && popups[0]->UpdateInfo;
  }));
  Frames(3);
  EXPECT_TRUE(shots::MatchesReference(win->ReadPixels(), REFERENCE_DIR, "invitation"));
}

TEST_F(FriendsInWindow, TheProfileViewerShowsTheOwnProfileFromTheMenuPicture) {
  User own = NamedProfile();
  own.Fish = 1234;
  own.Wins = 53;
  own.Lose = 47;
  own.Country = 5;
  ASSERT_TRUE(SignInWith(own, {}));
  Click("UpImage");
  ASSERT_TRUE(FramesUntil([&] {
    auto viewer = world.FindComponent<show_profile>();
    return viewer && viewer->Object().IsShown() && viewer->User_.Name == "Salem";
  }));
  Frames(3);
  EXPECT_TRUE(shots::MatchesReference(win->ReadPixels(), REFERENCE_DIR, "profile_viewer"));
}

}  // namespace
}  // namespace window_test
