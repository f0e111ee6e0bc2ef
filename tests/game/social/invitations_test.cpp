// Match invitations against an in-memory store and a scripted time service:
// which invitations the popup shows, what refusing does, what a time-service
// failure leaves alone, and how the inviter's write ends.

#include <gtest/gtest.h>

#include "game/account/Database.h"
#include "game/shell/time_service.h"
#include "game/social/Friends.h"
#include "game/social/InviteScript.h"
#include "game/social/service_time.h"
#include "tests/game/account/account_world.h"
#include "tests/support/fakes/scripted_time_service.h"
#include "tests/support/log_recorder.h"

namespace {

using account_test::NamedProfile;
using social::FormatDateTime;
using social::InvitationAge;
using social::ParseDateTime;
using social::ServiceTime;

constexpr const char* kInviter = "uid-inviter";
// Counts seconds of the service's wall clock as if that clock ran at UTC; the zone's offset is
// carried separately.
constexpr std::int64_t kNow = 1798192800;  // 2026-12-25T10:00:00 on the service's clock

TEST(ServiceTime, ParsesTheServicesPatternAndRefusesAnythingElse) {
  EXPECT_EQ(ParseDateTime("1970-01-01T00:00:00"), 0);
  EXPECT_EQ(ParseDateTime("2026-12-25T10:00:00"), kNow);
  EXPECT_EQ(ParseDateTime("2026-12-25T10:00:00.1234567"), kNow) << "a fraction of a second is ignored";
  EXPECT_EQ(FormatDateTime(kNow + 59), "2026-12-25T10:00:59");
  // Refused in turn: empty text, a missing time, a day February lacks, hour 24, a space in place
  // of the T, a trailing zone letter and a letter among the digits.
  for (const char* bad : {"", "2026-12-25", "2026-02-30T10:00:00", "2026-12-25T24:00:00", "2026-12-25 10:00:00",
                          "2026-12-25T10:00:00Z", "x026-12-25T10:00:00"})
    EXPECT_EQ(ParseDateTime(bad), std::nullopt) << bad;
}

TEST(ServiceTime, StampsWithoutAReadableOffsetHaveNoAge) {
  const ServiceTime now{kNow, 3600};
  // An offset needs a sign, two digits, a colon and two digits, with nothing after it. Here 19
  // hours and 60 minutes are out of range, and a fraction before the offset is refused too,
  // although ParseDateTime accepts a fraction on its own.
  for (const char* bad : {"", "2026-12-25T10:00:00Z", "2026-12-25T10:00:00+1:00", "2026-12-25T10:00:00+01-00",
                          "2026-12-25T10:00:00 01:00", "2026-12-25T10:00:00+19:00", "2026-12-25T10:00:00+01:60",
                          "2026-12-25T10:00:00+01:00x", "2026-12-25T10:00:00.5+01:00", "2026-12-25T10:00:00+0a:00"})
    EXPECT_EQ(InvitationAge(bad, now), std::nullopt) << bad;
}

// Gives the signed-in player a stored invitation, loads the profile and looks at the popup that
// results. Time comes from a scripted service, so an invitation's age depends on the numbers in
// the test and not on the machine's clock.
class InvitationTest : public account_test::AccountWorld {
 protected:
  InvitationTest() {
    SignedIn();
    // The scripted service is registered before the Database and the popup exist, so it is in
    // place when they need the time.
    world.GetServices().Provide<TimeService>(time);
    User inviter = NamedProfile(kInviter);
    // The popup shows the inviter's name, which it can get only from this stored record.
    inviter.Name = "Noor";
    store->Put("User/" + std::string(kInviter), json::Write(inviter));
    db = world.CreateObject("Database").AddComponent<Database>();
  }
  // The own record holds an invitation from `from` stamped `age` seconds before the service's now.
  void Invited(std::int64_t age, bool from_a_friend = true, const std::string& stamp = "") {
    User own = NamedProfile();
    if (from_a_friend) own.Friends = {kInviter};
    // A given stamp wins and the age is then ignored. Otherwise the age is subtracted from kNow,
    // so 59 gives "2026-12-25T09:59:01", and a negative age gives a stamp in the future. kNoStamp
    // stores the empty stamp itself.
    own.InvitePlayers = {kInviter, stamp.empty() && age != kNoStamp ? FormatDateTime(kNow - age) : stamp};
    store->Put(account_test::kPlayerPath, json::Write(own));
    popup = HiddenObject("InvitePopup").AddComponent<InviteScript>([&](InviteScript& i) {
      i.db = db;
      i.InvitePannar = HiddenObject("InvitePannar", i.Object());
      i.Name = LabelObject("InviterName", "", i.Object());
    });
    // The popup must be attached before LoadData, since loading the profile is what leads to the
    // invitation check.
    db->Invite = popup;
    db->LoadData();
    Frames(3);
  }
  // The panel is a child of the popup, so both have to be shown for the player to see it.
  bool PanelShown() const { return popup->Object().IsShown() && popup->InvitePannar.IsShown(); }

  // Marks "store no stamp"; it lies well outside the ages used in the tables, so it cannot be
  // mistaken for one.
  static constexpr std::int64_t kNoStamp = -100000;
  std::shared_ptr<test_support::ScriptedTimeService> time = std::make_shared<test_support::ScriptedTimeService>(kNow);
  engine::Ref<Database> db;
  engine::Ref<InviteScript> popup;
};

TEST_F(InvitationTest, OnlyAFreshInvitationFromAFriendShowsThePanel) {
  // The limits differ by direction: 60 seconds old is already stale, while 60 seconds ahead still
  // counts as fresh, which tolerates clocks that disagree a little.
  const struct {
    const char* what;
    std::int64_t age;
    bool from_a_friend, shown;
  } cases[] = {
      {"59 s old", 59, true, true},       {"just made", 0, true, true},
      {"60 s old", 60, true, false},      {"61 s old", 61, true, false},
      {"30 s ahead", -30, true, true},    {"60 s ahead", -60, true, true},
      {"far ahead", -3600, true, false},  {"from a non-friend", 10, false, false},
      {"no time", kNoStamp, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Invited(c.age, c.from_a_friend);
    EXPECT_EQ(PanelShown(), c.shown);
    if (c.shown) EXPECT_EQ(TextOf(popup->Name), "Noor") << "the inviter is read and named";
    else EXPECT_FALSE(popup->Object().IsShown()) << "a stale or foreign invitation hides the popup";
    // Invited makes a new popup on each call, so the old one is destroyed and a frame run before
    // the next row.
    popup->Object().Destroy();
    Frames(1);
  }
}

// Europe/Berlin leaves winter time at 01:00 UTC on the last Sunday of March
// (02:00 becomes 03:00) and summer time at 01:00 UTC on the last Sunday of
// October (03:00 becomes 02:00): an invitation's age is the time between the
// two instants, not between the two wall clocks.
TEST_F(InvitationTest, AgesAcrossADaylightSavingChangeCompareInstants) {
  // In the first row, 03:00:30 at +02:00 is 01:00:30 UTC and 01:59:50+01:00 is 00:59:50 UTC, so
  // the age is 40 seconds where the wall clocks differ by 3640. In the sixth the wall clocks are
  // equal but the instants are 3600 seconds apart. A stamp without an offset is compared by wall
  // clock, which makes the last row 20 seconds old.
  const struct {
    const char* what;
    const char* now;
    int now_offset;
    const char* stamp;
    bool shown;
  } cases[] = {
      {"40 s before the spring change", "2027-03-28T03:00:30", 7200, "2027-03-28T01:59:50+01:00", true},
      {"90 s before the spring change", "2027-03-28T03:00:30", 7200, "2027-03-28T01:59:00+01:00", false},
      {"10 s after the spring change", "2027-03-28T03:00:30", 7200, "2027-03-28T03:00:20+02:00", true},
      {"70 s ahead after the spring change", "2027-03-28T03:00:30", 7200, "2027-03-28T03:01:40+02:00", false},
      {"30 s before the autumn change", "2027-10-31T02:00:20", 3600, "2027-10-31T02:59:50+02:00", true},
      {"an hour before the autumn change", "2027-10-31T02:00:20", 3600, "2027-10-31T02:00:20+02:00", false},
      {"20 s ahead after the autumn change", "2027-10-31T02:00:20", 3600, "2027-10-31T02:00:40+01:00", true},
      {"an older game's stamp without an offset", "2027-10-31T02:00:20", 3600, "2027-10-31T02:00:00", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The scripted time is the wall clock, so its text is parsed without an offset and the offset
    // is set beside it.
    time->now = *ParseDateTime(c.now);
    time->utc_offset = c.now_offset;
    Invited(0, true, c.stamp);
    EXPECT_EQ(PanelShown(), c.shown);
    popup->Object().Destroy();
    Frames(1);
  }
}

TEST_F(InvitationTest, ThePopupHidesAfterSevenSecondsAndComesBackAtTheNextReload) {
  Invited(5);
  ASSERT_TRUE(PanelShown());
  // The popup appeared during the frames inside Invited, so counting from now plus a tenth of a
  // second is certain to pass the end of its showing.
  RunTo(world.GetTime().time + InviteScript::kShownSeconds + 0.1);
  EXPECT_FALSE(popup->Object().IsShown());
  db->LoadData();
  Frames(3);
  EXPECT_TRUE(PanelShown());
  EXPECT_EQ(time->asked.size(), 2u) << "each showing asks the time again";
  EXPECT_EQ(time->asked.front(), "Europe/Amsterdam");
}

TEST_F(InvitationTest, ATimeServiceFailureSkipsTheCheckOnlyAndKeepsTheProfileConnected) {
  // Must be set before Invited, which already loads the profile and triggers the question to the
  // service.
  time->fail = true;
  Invited(5);
  EXPECT_FALSE(popup->InvitePannar.IsShown());
  // The profile itself was read, so a failing time service must not mark the connection as lost or
  // drop the loaded data.
  EXPECT_TRUE(db->_conn);
  EXPECT_TRUE(db->UpdateInfo.has_value());
}

TEST_F(InvitationTest, RefusingClearsTheInvitationFromTheOwnRecordAndAcceptingKeepsIt) {
  Invited(5);
  popup->Event(true);
  Frames(3);
  EXPECT_EQ(Stored()->InvitePlayers.ID, kInviter);
  // The same popup answers twice: acceptance left the stored invitation alone, so there is still
  // something for the refusal to clear.
  popup->Event(false);
  Frames(3);
  EXPECT_EQ(Stored()->InvitePlayers, Invite{});
  EXPECT_FALSE(popup->Object().IsShown());
}

// Turns the roles round: the signed-in player now sends the invitation, and the record written to
// is that of the friend stored under kInviter.
class InviterTest : public InvitationTest {
 protected:
  InviterTest() {
    entry = world.CreateObject("Friend").AddComponent<Friends>([&](Friends& f) {
      f.ID = kInviter;  // the friend being invited
      f.InviteButton = ButtonObject("InviteButton");
      f.loading = HiddenObject("InviteLoading");
    });
    // Lets the entry read the friend's record, which it needs before its invite button becomes
    // usable.
    Frames(3);
  }
  engine::Ref<Friends> entry;
};

TEST_F(InviterTest, TheInvitationIsStampedByTheServiceAndWrittenIntoTheFriendsRecord) {
  EXPECT_TRUE(Interactable(entry->InviteButton)) << "the friend's record is read";
  // An offset of 3600 seconds is stamped as "+01:00", giving "2026-12-25T10:00:00+01:00" in the
  // friend's record.
  time->utc_offset = 3600;
  entry->InvitePlayer();
  Frames(3);
  EXPECT_EQ(Stored("User/" + std::string(kInviter))->InvitePlayers,
            (Invite{account_test::kPlayerId, FormatDateTime(kNow) + "+01:00"}))
      << "the service's wall clock with the zone's offset";
  EXPECT_TRUE(test_support::Logged(world).Contains("Time Now Is: " + FormatDateTime(kNow)));
  EXPECT_TRUE(test_support::Logged(world).Contains("Invite Sent To Noor!"));
  EXPECT_EQ(entry->State(), Friends::InviteState::Joining);
}

TEST_F(InviterTest, AFailedWriteIsNotReportedAsSentAndReturnsToIdle) {
  // As many failures as there are attempts, so no retry can succeed; one fewer would let the last
  // attempt through.
  store->FailWrites("User/" + std::string(kInviter), ProfileRoundTrip::kChangeAttempts, "refused");
  entry->InvitePlayer();
  // Ten seconds give the repeated attempts time to run out before the log and the state are
  // checked.
  RunTo(world.GetTime().time + 10);
  EXPECT_TRUE(test_support::Logged(world).Contains("Invite Not Sent To Noor: refused"));
  EXPECT_FALSE(test_support::Logged(world).ContainsPart("Invite Sent To"));
  EXPECT_EQ(entry->State(), Friends::InviteState::Idle);
  EXPECT_FALSE(entry->loading.IsShown());
  EXPECT_EQ(Stored("User/" + std::string(kInviter))->InvitePlayers, Invite{});
}

TEST_F(InviterTest, ATimeServiceFailureSendsNothing) {
  time->fail = true;
  entry->InvitePlayer();
  Frames(3);
  EXPECT_EQ(entry->State(), Friends::InviteState::Idle);
  // The stamp comes from the service, so without an answer the friend's record is left untouched.
  EXPECT_EQ(Stored("User/" + std::string(kInviter))->InvitePlayers, Invite{});
}

}  // namespace
