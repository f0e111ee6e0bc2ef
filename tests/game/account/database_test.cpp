// The main menu's profile controller: what a completed load of the own
// profile sets up, when loads happen, the per-frame display of name and
// currencies, and its writes.

#include "game/account/Database.h"

#include <gtest/gtest.h>

#include "game/account/VorkanAuth.h"
#include "game/run/opritions.h"
#include "tests/game/account/account_world.h"
#include "tests/support/log_recorder.h"

namespace account_test {
namespace {

// Adds nothing to the popup; the tests read the ID and InviteTime that a load leaves on it.
class FakeInvitation : public InvitationPopup {};

// Keeps a copy of the arguments of each ShowProfile call, in call order, so a test can compare
// several openings afterwards.
class FakeViewer : public ProfileViewer {
 public:
  struct Shown {
    User user;
    std::vector<std::uint8_t> image;
    bool is_me;
  };
  std::vector<Shown> shown;
  void ShowProfile(const User& _set, const std::vector<std::uint8_t>& _imag_data, bool IsMe) override {
    shown.push_back({_set, _imag_data, IsMe});
  }
};

class DatabaseTest : public AccountWorld {
 protected:
  DatabaseTest() {
    // The authentication controller only lends its name label: its object
    // stays hidden so it starts no loads of its own.
    auth_ref = HiddenObject("VorkanAuth").AddComponent<VorkanAuth>();
    auth_ref->MainName = LabelObject("MainName", "before");

    engine::Obj op_object = world.CreateObject("Op");
    // Forty cleared flags, one for each item number the load test walks through.
    op = op_object.AddComponent<opritions>([](opritions& o) { o.Purchases.assign(40, false); });
    op->SetEnabled(false);  // only its store operations take part here
    op->Wait = world.CreateObject("Wait");

    invitation_object = HiddenObject("InvitePopup");
    invitation = invitation_object.AddComponent<FakeInvitation>();
    viewer = world.CreateObject("Viewer").AddComponent<FakeViewer>();
    errors = ErrorBox();
    avatars = Sprites("Avatar", 4);

    db = world.CreateObject("Database").AddComponent<Database>([&](Database& d) {
      d.TAuth = auth_ref;
      d.op = op;
      d.Invite = invitation;
      d.Profile = viewer;
      d.error_box_massege = errors;
      d.Fish = LabelObject("Fish", "before");
      d.Dimound = LabelObject("Dimound", "before");
      d.Profile_Image = ImageObject("Profile_Image");
      d.Avatars = avatars;
      d.Notification = world.CreateObject("Notification");
      d.masseges = ButtonObject("masseges");
    });
    // Starts disabled, so finding it enabled later shows that a load did it.
    db->masseges.Require<engine::Button>().interactable = false;
    // The controller's first frame passes signed out, so it schedules no
    // loads of its own; the labels then hold a mark to see what a test changes.
    Frames(1);
    for (engine::Obj label : {auth_ref->MainName, db->Fish, db->Dimound}) label.Require<engine::Label>().text = "before";
    // Cleared last, so that a true value seen in a test comes from the load that test started.
    SignInInfo::IsDataLoaded = false;
  }

  // Stores `profile` as the player's record, signs in and lets one load complete.
  void LoadStored(const User& profile) {
    store->Put(kPlayerPath, json::Write(profile));
    SignedIn();
    // The load completes while frames are stepped, so checks made straight after LoadData would
    // still see the old state.
    db->LoadData();
    Frames(2);
  }
  std::string MainName() const { return TextOf(auth_ref->MainName); }
  std::string FishLabel() const { return TextOf(db->Fish); }
  std::string DimoundLabel() const { return TextOf(db->Dimound); }

  engine::Ref<VorkanAuth> auth_ref;
  engine::Ref<opritions> op;
  engine::Obj invitation_object;
  engine::Ref<FakeInvitation> invitation;
  engine::Ref<FakeViewer> viewer;
  engine::Ref<ErrorsMasseges> errors;
  std::vector<std::shared_ptr<engine::Sprite>> avatars;
  engine::Ref<Database> db;
};

// --- the own-profile load ---

TEST_F(DatabaseTest, ACompletedLoadSetsUpTheMenuFromTheRecord) {
  User profile = NamedProfile();
  profile.FriendsRequsts = {"friend-1"};
  profile.Avatar = 2;
  // The repeated "3" checks that a duplicate is harmless: of the 40 flags, 3 and 18 end up set.
  profile.Purchases = {"3", "18", "3"};
  // The first entry is expected in the popup's ID and the second in its InviteTime.
  profile.InvitePlayers = {"inviter-9", "2024-05-01T10:20:30"};
  LoadStored(profile);

  EXPECT_TRUE(SignInInfo::IsDataLoaded);
  EXPECT_EQ(db->UpdateInfo, profile);
  EXPECT_TRUE(Interactable(db->masseges));
  EXPECT_TRUE(db->Notification.IsShown());
  for (int item = 0; item < 40; ++item) EXPECT_EQ(op->Purchases[item], item == 3 || item == 18) << item;
  EXPECT_EQ(Picture(db->Profile_Image), avatars[2]);
  EXPECT_EQ(invitation->ID, "inviter-9");
  EXPECT_EQ(invitation->InviteTime, "2024-05-01T10:20:30");
  EXPECT_TRUE(invitation_object.IsShown());
  EXPECT_TRUE(test_support::Logged(world).Contains("Data Is Loaded!"));
  // A complete record with its short ID and avatar needs no write.
  EXPECT_EQ(store->Writes(), 0);
}

// The counterpart of the full load: with both lists empty the badge is hidden, while the popup is
// neither shown nor given an ID.
TEST_F(DatabaseTest, NoFriendRequestsHidesTheBadgeAndNoInvitationLeavesThePopupAlone) {
  LoadStored(NamedProfile());
  EXPECT_FALSE(db->Notification.IsShown());
  EXPECT_FALSE(invitation_object.IsShown());
  EXPECT_EQ(invitation->ID, "");
}

// Covers both letters and the zero code, which takes the same branch as 'M'.
TEST_F(DatabaseTest, TheRecordsGenderCodeSetsTheSignInGender) {
  const struct {
    char16_t code;
    int sign_in_gender;
    const char* line;
  } cases[] = {{u'F', 1, "My gender is f"}, {u'M', 0, "My gender is m"}, {0, 0, "My gender is m"}};
  for (const auto& c : cases) {
    // Without clearing, the 'M' line logged by the second case would also satisfy the third.
    test_support::Logged(world).Clear();
    // 5 is neither expected result, so a load that left the gender alone would fail the check.
    SignInInfo::Gender = 5;
    User profile = NamedProfile();
    profile.Gender = c.code;
    LoadStored(profile);
    EXPECT_EQ(SignInInfo::Gender, c.sign_in_gender) << int(c.code);
    EXPECT_TRUE(test_support::Logged(world).Contains(c.line)) << int(c.code);
  }
}

TEST_F(DatabaseTest, AnEntryOfPurchasesThatIsNoNumberMarksNothingAndTheLoadGoesOn) {
  User profile = NamedProfile();
  // "9x" checks that an entry must be a number as a whole: it is not read as 9, so the count below
  // stays at two, for 7 and 12. The valid "12" comes last to show that bad entries don't end the
  // loop.
  profile.Purchases = {"7", "seven", "", "9x", "12"};
  LoadStored(profile);
  EXPECT_TRUE(op->Purchases[7]);
  EXPECT_TRUE(op->Purchases[12]);
  EXPECT_EQ(std::count(op->Purchases.begin(), op->Purchases.end(), true), 2);
  EXPECT_TRUE(test_support::Logged(world).Contains("Data Is Loaded!"));
}

// ShowError marks a purchase as pending. The wait sign is shown before each pass, so it disappears
// just in the pass where the load settles a purchase.
TEST_F(DatabaseTest, APendingPurchaseIsSettledAgainstTheFreshCopy) {
  for (bool pending : {false, true}) {
    op->Wait.Show();
    db->ShowError = pending;
    LoadStored(NamedProfile());
    EXPECT_EQ(op->Wait.IsShown(), !pending) << "the purchase settling hides the wait sign; pending=" << pending;
  }
}

TEST_F(DatabaseTest, ARecordWithoutAvatarIsWrittenBackOnceWithAvatarZero) {
  User profile = NamedProfile();
  profile.IsThereAvatar = false;
  // A leftover picture number that must not survive: with IsThereAvatar false, the write-back puts
  // 0 in place of 3.
  profile.Avatar = 3;
  store->Put(kPlayerPath, json::Write(profile));
  SignedIn();
  db->LoadData();
  Frames(10);  // the load, its write-back and the load that follows the write
  ASSERT_EQ(store->WritesTo(kPlayerPath).size(), 1u);
  EXPECT_TRUE(test_support::Logged(world).Contains("No IsThereAvatar!"));
  User expected = profile;
  expected.IsThereAvatar = true;
  expected.Avatar = 0;
  EXPECT_EQ(Stored(), expected);
  EXPECT_EQ(db->UpdateInfo, expected);
  EXPECT_GE(store->Reads(kPlayerPath), 2);
  // The stored record now has IsThereAvatar set, so another load finds nothing to repair. A second
  // write here would mean that loads and write-backs keep triggering each other.
  db->LoadData();
  Frames(3);
  EXPECT_EQ(store->WritesTo(kPlayerPath).size(), 1u);
}

// Each of the four loads finds the short ID empty, but CheckifUID stays set after the first one,
// so the start of an assignment is logged once instead of four times.
TEST_F(DatabaseTest, AnEmptyShortIdStartsOneAssignmentPerControllerHoweverManyLoadsComplete) {
  User profile = NamedProfile();
  profile.uID = "";
  store->Put(kPlayerPath, json::Write(profile));
  // Keep the assignment from finishing, so every load still finds uID empty.
  store->FailReads("UIDs/", 1000);
  SignedIn();
  for (int i = 0; i < 4; ++i) {
    db->LoadData();
    Frames(2);
  }
  EXPECT_TRUE(db->CheckifUID);
  EXPECT_EQ(test_support::Logged(world).Count("uID Isn't Exist! Call CreatNewUID"), 1u);
}

TEST_F(DatabaseTest, NoStoredRecordRunsOnlyTheFirstStepsAndLeavesTheLabels) {
  SignedIn();
  // Shown beforehand because a record without friend requests would hide it. That it is still
  // shown proves the badge step was skipped, not run with an empty list.
  db->Notification.Show();
  db->LoadData();
  Frames(3);
  // A missing record leaves the working copy absent, yet the loaded flag and the messages button
  // are set all the same; the steps that need a record don't run.
  EXPECT_FALSE(db->UpdateInfo.has_value());
  EXPECT_TRUE(SignInInfo::IsDataLoaded);
  EXPECT_TRUE(Interactable(db->masseges));
  EXPECT_TRUE(db->Notification.IsShown());
  EXPECT_FALSE(test_support::Logged(world).Contains("Data Is Loaded!"));
  EXPECT_FALSE(test_support::Logged(world).ContainsPart("uID Isn't Exist"));
  EXPECT_EQ(MainName(), "before");
  EXPECT_EQ(FishLabel(), "before");
  EXPECT_EQ(DimoundLabel(), "before");
  EXPECT_EQ(store->Writes(), 0);
}

// --- when loads happen ---

// A menu whose profile controller meets its first frame in a given sign-in state.
class DatabaseSchedule : public AccountWorld {
 protected:
  // Call this after setting the sign-in state, since the controller decides on its schedule in its
  // first frame. No labels or other widgets are wired here, so the controller also has to run
  // without them.
  void Open() { world.CreateObject("Database").AddComponent<Database>(); }
};

// Loads fall at about 0, 1, 8, 15 and 22 seconds. The sample times sit closely around those
// moments: at 7.9 s there are still two reads, at 8.05 s there are three.
TEST_F(DatabaseSchedule, ASignedInMenuLoadsOnItsFirstFrameOneSecondLaterAndThenEverySevenSeconds) {
  store->Put(kPlayerPath, json::Write(NamedProfile()));
  SignedIn();
  Open();
  const struct {
    double at;
    int reads;
  } checks[] = {{0.02, 1}, {0.95, 1}, {1.05, 2}, {7.9, 2}, {8.05, 3}, {14.9, 3}, {15.05, 4}, {22.05, 5}};
  for (const auto& c : checks) {
    RunTo(c.at);
    EXPECT_EQ(store->Reads(kPlayerPath), c.reads) << "at " << c.at << " s";
  }
}

TEST_F(DatabaseSchedule, ScheduledLoadsWaitInGameTime) {
  SignedIn();
  Open();
  Frames(1);
  world.SetTimeScale(0);
  // Ten seconds' worth of frames at time scale 0 bring no read beyond the first frame's.
  Frames(600);
  EXPECT_EQ(store->Reads(kPlayerPath), 1);
  world.SetTimeScale(1);
  // 70 frames are about 1.17 s of game time: past the load due after one second and well before
  // the next, seven seconds later.
  Frames(70);
  EXPECT_EQ(store->Reads(kPlayerPath), 2);
}

TEST_F(DatabaseSchedule, NoScheduleWhenSignedOut) {
  Open();
  // Ten seconds would cover the first three loads of a signed-in menu, so zero reads means that
  // none was scheduled.
  RunTo(10);
  EXPECT_EQ(store->Reads(), 0);
}

// A loaded flag that is already set before the first frame suppresses the whole schedule,
// including the immediate load, even though the player is signed in.
TEST_F(DatabaseSchedule, NoScheduleWhenTheProfileWasLoadedBeforeThisMenu) {
  SignedIn();
  SignInInfo::IsDataLoaded = true;
  Open();
  RunTo(10);
  EXPECT_EQ(store->Reads(), 0);
}

// --- the per-frame display ---

TEST_F(DatabaseTest, ANamedCopyShowsItsNameAndCurrencies) {
  User profile = NamedProfile();
  profile.Fish = 1234;
  profile.Diamond = 56;
  db->UpdateInfo = profile;
  // No load is involved: one frame is enough because the labels are filled from the working copy.
  Frames(1);
  EXPECT_EQ(MainName(), "Salem");
  EXPECT_EQ(FishLabel(), "1234");
  EXPECT_EQ(DimoundLabel(), "56");
}

// The copy still holds 250 fish and 5 diamonds, but without a name the labels show 0.
TEST_F(DatabaseTest, AnUnnamedCopyClearsTheLabelsAndTheLoadedFlagEveryFrame) {
  User profile = NamedProfile();
  profile.Name = "";
  db->UpdateInfo = profile;
  for (int i = 0; i < 3; ++i) {
    // Set again in each pass, so the check proves that the flag is cleared every frame and not
    // just once.
    SignInInfo::IsDataLoaded = true;
    Frames(1);
    EXPECT_FALSE(SignInInfo::IsDataLoaded);
    EXPECT_EQ(MainName(), "");
    EXPECT_EQ(FishLabel(), "0");
    EXPECT_EQ(DimoundLabel(), "0");
  }
}

// Each pass starts a load before its frame, so a stored and readable profile must still be gone
// when the frame ends, along with the photo bytes.
TEST_F(DatabaseTest, WithoutConnectionTheProfileIsDroppedEveryFrameEvenRightAfterALoad) {
  store->Put(kPlayerPath, json::Write(NamedProfile()));
  SignedIn();
  db->_conn = false;
  db->UpdateImageUser.ImageUserBytes = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    db->LoadData();
    Frames(1);
    EXPECT_FALSE(db->UpdateInfo.has_value());
    EXPECT_TRUE(db->UpdateImageUser.ImageUserBytes.empty());
    EXPECT_EQ(MainName(), "");
    EXPECT_EQ(FishLabel(), "0");
    EXPECT_EQ(DimoundLabel(), "0");
  }
  // Nothing has to be rebuilt after the connection returns; one ordinary load brings the profile
  // back.
  db->_conn = true;
  db->LoadData();
  Frames(2);
  EXPECT_EQ(MainName(), "Salem");
}

// --- writes ---

TEST_F(DatabaseTest, SaveDataStoresTheChangeOfTheOwnRecordUnguardedAndThenLoads) {
  SignedIn();
  User profile = NamedProfile();
  profile.Name = "";  // unguarded: written even without a name
  store->Put(kPlayerPath, json::Write(profile));
  db->UpdateInfo = profile;
  // The callback edits the record it is given and returns true to have it written. It may be
  // applied to more than one copy, so it adds to the value instead of setting a total worked out
  // beforehand.
  db->SaveData([](User& record) {
    record.Fish += 527;
    return true;
  });
  EXPECT_EQ(db->UpdateInfo->Fish, profile.Fish + 527) << "the copy shows the change at once";
  Frames(5);
  User changed = profile;
  changed.Fish += 527;
  // 250 + 527 gives 777 fish in a single write. A stored 1304 would mean the change had been
  // applied twice to the same record.
  EXPECT_EQ(store->WritesTo(kPlayerPath), std::vector<std::string>{json::Write(changed)});
  const auto calls = store->Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().kind, test_support::FakeDocumentStore::CallKind::Read) << "a load follows the write";
  EXPECT_EQ(db->UpdateInfo, changed);
}

// Unlike SaveData, this takes a whole record and refuses one without a name. The load that follows
// reads the player's own record, not the friend's.
TEST_F(DatabaseTest, SaveDataFriendIsGuardedAndFollowedByALoadOfTheOwnProfile) {
  SignedIn();
  store->Put("User/friend-2", json::Write(NamedProfile("friend-2")));
  User other = NamedProfile("friend-2");
  other.FriendsRequsts = {kPlayerId};
  db->SaveDataFriend(other, "friend-2");
  Frames(3);
  EXPECT_EQ(store->WritesTo("User/friend-2"), std::vector<std::string>{json::Write(other)});
  EXPECT_EQ(store->Reads(kPlayerPath), 1);

  // Forgets the first, valid write, so the count below covers the refused one alone.
  store->ClearCalls();
  other.Name = "";
  db->SaveDataFriend(other, "friend-2");
  Frames(3);
  EXPECT_EQ(store->Writes(), 0);
}

TEST_F(DatabaseTest, ShowInfoInProfileOpensTheViewerWithTheOwnRecordAndPhoto) {
  db->UpdateInfo = NamedProfile();
  db->UpdateImageUser.ImageUserBytes = {9, 8, 7};
  db->ShowInfoInProfile(true);
  // The second call differs in its flag alone, which shows that the flag is passed on and not
  // worked out from the record.
  db->ShowInfoInProfile(false);
  EXPECT_EQ(test_support::Logged(world).Count("Show Profile"), 2u);
  ASSERT_EQ(viewer->shown.size(), 2u);
  EXPECT_EQ(viewer->shown[0].user, NamedProfile());
  EXPECT_EQ(viewer->shown[0].image, (std::vector<std::uint8_t>{9, 8, 7}));
  EXPECT_TRUE(viewer->shown[0].is_me);
  EXPECT_FALSE(viewer->shown[1].is_me);
}

// Both rewards are given before a frame passes, so their writes overlap. The stored record must
// hold both, 250 + 40 = 290 fish and 5 + 3 = 8 diamonds, with neither write undoing the other.
TEST_F(DatabaseTest, AdRewardsAddToANamedProfileAndWriteIt) {
  SignedIn();
  db->fish_reward = 40;
  db->dimound_reward = 3;
  store->Put(kPlayerPath, json::Write(NamedProfile()));
  db->UpdateInfo = NamedProfile();
  db->AddFish();
  db->AddDimounds();
  Frames(3);
  ASSERT_TRUE(Stored().has_value());
  EXPECT_EQ(Stored()->Fish, 290);
  EXPECT_EQ(Stored()->Diamond, 8);
  EXPECT_EQ(Raised(errors), std::nullopt);
}

// Runs both rewards against a copy without a name and against no copy, as each of the four
// combinations has to raise the error on its own.
TEST_F(DatabaseTest, AdRewardsWithoutANamedProfileRaiseUncaskdopAndGrantNothing) {
  const struct {
    const char* what;
    std::optional<User> copy;
  } cases[] = {{"unnamed", [] {
                  User u = NamedProfile();
                  u.Name = "";
                  return u;
                }()},
               {"absent", std::nullopt}};
  for (const auto& c : cases) {
    for (int reward = 0; reward < 2; ++reward) {
      // The box is hidden and its key cleared before each reward; otherwise the error of the
      // previous pass would satisfy the check.
      errors->Object().Hide();
      errors->err.clear();
      db->UpdateInfo = c.copy;
      reward == 0 ? db->AddFish() : db->AddDimounds();
      EXPECT_EQ(Raised(errors), std::optional<std::string>("uncaskdop")) << c.what << " reward " << reward;
      if (c.copy) {
        // 250 fish plus 5 diamonds: the sum moves if either reward was added to the copy.
        EXPECT_EQ(db->UpdateInfo->Fish + db->UpdateInfo->Diamond, 255) << c.what;
      }
    }
  }
  // Gives a write that was wrongly queued time to reach the store before the count is checked.
  Frames(2);
  EXPECT_EQ(store->Writes(), 0);
}

}  // namespace
}  // namespace account_test
