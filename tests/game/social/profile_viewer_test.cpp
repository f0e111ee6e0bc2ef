// The profile viewer: the win-rate label, what the card shows of a record
// (indices outside their lists leave a widget as it is, oversized photos are
// refused), the add-friend button's state and its request.

#include <gtest/gtest.h>

#include "game/social/show_profile.h"
#include "platform/media/png_codec.h"
#include "tests/game/account/account_world.h"

namespace {

using account_test::NamedProfile;

TEST(WinRate, IsTheTruncatedSinglePrecisionShareOfWins) {
  // The 53 to 47 row depends on single precision: 53/100 is held as about 0.52999997, and times
  // 100 it stays just under 53 and is cut to 52, whereas 7/10 comes out at 70. With no games there
  // is no share to compute, hence no label.
  const struct {
    int wins, losses;
    std::optional<std::string> label;
  } cases[] = {{2, 1, "66%"}, {1, 2, "33%"}, {7, 3, "70%"}, {53, 47, "52%"}, {0, 3, "0%"}, {5, 0, "100%"}, {0, 0, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(show_profile::WinRate(c.wins, c.losses), c.label) << c.wins << "/" << c.losses;
}

// Wires a viewer to bare widgets and short picture lists (three avatars, two gender icons, four
// flags), so that an index just past the end is easy to reach.
class ViewerTest : public account_test::AccountWorld {
 protected:
  ViewerTest() {
    SignedIn();
    viewer = world.CreateObject("ShowProfile").AddComponent<show_profile>([&](show_profile& v) {
      v.AddFriendButton = ButtonObject("AddFriendButton");
      v.Avatars = Sprites("avatar", 3);
      v.Sex = Sprites("sex", 2);
      v.Flags = Sprites("flag", 4);
      v.Gender = ImageObject("Gender");
      v.PresonalImage = ImageObject("PresonalImage");
      v.flag = ImageObject("flag");
      v.Name = LabelObject("Name");
      v.Fish = LabelObject("Fish");
      v.NumberOfWins = LabelObject("Wins");
      v.ProbabilityOfWin = LabelObject("Rate", "-");
      v.IDUser = LabelObject("ID");
    });
  }
  User Other() {
    User u = NamedProfile("uid-other");
    u.Name = "Noor";
    u.uID = "5555555555";
    return u;
  }
  engine::Ref<show_profile> viewer;
};

TEST_F(ViewerTest, TheCardShowsTheRecordAndAPlayerWithoutGamesKeepsTheRateLabel) {
  User u = Other();
  u.Wins = 4;
  // A decoy that differs from Wins, so a label drawn from the wrong field would show.
  u.NumberOfWins = 99;
  u.Country = 2;
  u.Avatar = 1;
  u.Gender = u'F';
  viewer->ShowProfile(u, {}, false);
  EXPECT_EQ(TextOf(viewer->Name), "Noor");
  EXPECT_EQ(TextOf(viewer->NumberOfWins), "4") << "the wins, not the stored NumberOfWins";
  // Four wins and no losses give 100%, the text the newcomer's card below must leave in place.
  EXPECT_EQ(TextOf(viewer->ProbabilityOfWin), "100%");
  EXPECT_EQ(TextOf(viewer->IDUser), "5555555555");
  EXPECT_EQ(Picture(viewer->flag)->name, "flag2");
  EXPECT_EQ(Picture(viewer->PresonalImage)->name, "avatar1");
  EXPECT_EQ(Picture(viewer->Gender)->name, "sex0") << "[0] is the female icon";

  User newcomer = Other();
  viewer->ShowProfile(newcomer, {}, false);
  EXPECT_EQ(TextOf(viewer->ProbabilityOfWin), "100%") << "no games: the label keeps its text";
}

TEST_F(ViewerTest, IndicesOutsideTheirListsAndOversizedPhotosLeaveTheWidgetsAsTheyWere) {
  // Draws a valid card first, so there are known pictures to compare with after each refused
  // index.
  viewer->ShowProfile(Other(), {}, false);
  const auto flag = Picture(viewer->flag), picture = Picture(viewer->PresonalImage);
  // Below the range, just past the four flags, and far past both lists.
  for (int index : {-1, 4, 1000}) {
    User u = Other();
    u.Country = index;
    u.Avatar = index;
    viewer->ShowProfile(u, {}, false);
    EXPECT_EQ(Picture(viewer->flag), flag) << index;
    EXPECT_EQ(Picture(viewer->PresonalImage), picture) << index;
  }
  User with_photo = Other();
  // With this flag off the viewer uses the photo bytes it is handed instead of an avatar from its
  // list.
  with_photo.IsThereAvatar = false;
  // One pixel over the limit in width alone; the small height does not save it.
  viewer->ShowProfile(with_photo, media::EncodePng(engine::Texture(1025, 4)), false);
  EXPECT_EQ(Picture(viewer->PresonalImage), picture) << "a photo over 1024 pixels a side is refused";
  viewer->ShowProfile(with_photo, media::EncodePng(engine::Texture(64, 64)), false);
  ASSERT_TRUE(Picture(viewer->PresonalImage)->texture);
  EXPECT_EQ(Picture(viewer->PresonalImage)->texture->width, 64);
}

TEST_F(ViewerTest, TheAddFriendButtonFollowsWhoIsShown) {
  const struct {
    const char* what;
    bool is_me, requested, friends, shown, usable;
  } cases[] = {
      {"own card", true, false, false, false, true},
      {"a stranger", false, false, false, true, true},
      {"asked already", false, true, false, true, false},
      {"a friend", false, false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what the previous row did to the button. It also explains the first row, where the
    // button is hidden but stays usable.
    viewer->AddFriendButton.Require<engine::Button>().interactable = true;
    User u = Other();
    // The button's state follows the lists in the shown player's record, which is where the own ID
    // is looked for.
    if (c.requested) u.FriendsRequsts = {account_test::kPlayerId};
    if (c.friends) u.Friends = {account_test::kPlayerId};
    viewer->ShowProfile(u, {}, c.is_me);
    EXPECT_EQ(viewer->AddFriendButton.IsShown(), c.shown);
    EXPECT_EQ(Interactable(viewer->AddFriendButton), c.usable);
  }
}

// The viewer's request appends without a duplicate check, read afresh.
TEST_F(ViewerTest, AddFriendAppendsTheOwnIdToTheStoredRequestsEvenTwice) {
  User stored = Other();
  stored.FriendsRequsts = {account_test::kPlayerId};
  store->Put("User/uid-other", json::Write(stored));
  viewer->ShowProfile(Other(), {}, false);  // drawn from an older copy
  viewer->AddFriend();
  // Checked before a frame runs: the button is disabled by the click itself, not by the write's
  // completion.
  EXPECT_FALSE(Interactable(viewer->AddFriendButton));
  Frames(5);
  // The copy on the card had no requests, so two entries prove that the append started from the
  // stored record; writing the card's copy back would leave one.
  EXPECT_EQ(Stored("User/uid-other")->FriendsRequsts,
            (std::vector<std::string>{account_test::kPlayerId, account_test::kPlayerId}));
}

}  // namespace
