// Short player IDs: candidate drawing and the assignment against the store.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/game/account/account_fixture.h"
#include "tests/support/log_recorder.h"

namespace account_test {
namespace {

TEST(CreateID, EveryCandidateHasTenDigitsWithoutNineAndNoLeadingZero) {
  std::set<char> first_digits, other_digits;
  std::set<std::string> seen;
  for (int i = 0; i < 20000; ++i) {
    std::string id = PlayerSet::CreateID();
    ASSERT_EQ(id.size(), 10u) << id;
    ASSERT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '8'; })) << id;
    ASSERT_NE(id[0], '0') << id;
    first_digits.insert(id[0]);
    other_digits.insert(id.begin() + 1, id.end());
    seen.insert(id);
  }
  // Every allowed digit occurs: 1-8 first, 0-8 elsewhere.
  EXPECT_EQ(first_digits, (std::set<char>{'1', '2', '3', '4', '5', '6', '7', '8'}));
  EXPECT_EQ(other_digits.size(), 9u);
  EXPECT_GT(seen.size(), 19990u);  // 8 x 9^9 IDs: repeats are rare
}

TEST(CreateID, CandidatesDoNotFollowTheWorldsSeededRandomSource) {
  // Two fresh devices have worlds with the same seed; their candidates must
  // not come out of one sequence (the first candidate of one device being a
  // later candidate, or a shifted piece of the digits, of the other).
  engine::World a, b;  // the default seed
  std::string digits_a, digits_b;
  for (int i = 0; i < 50; ++i) {
    digits_a += PlayerSet::CreateID();
    digits_b += PlayerSet::CreateID();
  }
  EXPECT_NE(digits_a, digits_b);
  EXPECT_EQ(digits_b.find(digits_a.substr(0, 10)), std::string::npos);
  EXPECT_EQ(a.GetRandom().Next(), b.GetRandom().Next()) << "drawing IDs leaves the world's stream alone";
}

class UidAssignment : public AccountTest {
 protected:
  void SetUp() override {
    AccountTest::SetUp();
    User without_id = FreshProfile();
    without_id.uID = "";
    StoreProfile(without_id);
  }
  static std::string CandidateOf(const std::string& path) { return path.substr(std::string("UIDs/").size()); }
  // Every short ID the player's record was ever written with.
  std::vector<std::string> StoredShortIds() const {
    std::vector<std::string> out;
    for (const auto& text : store->WritesTo("User/uid-player")) out.push_back(json::ReadOrNone<User>(text)->uID);
    return out;
  }
};

TEST_F(UidAssignment, FreeCandidateIsRegisteredThenStoredInTheProfile) {
  db->CreatNewUID();
  EXPECT_TRUE(db->CheckifUID);
  Frames(5);

  auto checks = store->ReadsUnder("UIDs/");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(store->WritesUnder("UIDs/"), checks);
  EXPECT_EQ(store->Get(checks[0]), std::optional<std::string>(R"({"OrignalID":"uid-player"})"));
  EXPECT_TRUE(test_support::Logged(world).Contains("This User ID Isn't Exist!"));
  EXPECT_EQ(StoredProfile()->uID, CandidateOf(checks[0]));

  // The registration is written before the profile.
  auto calls = store->Calls();
  auto registration = std::find_if(calls.begin(), calls.end(), [](const auto& c) {
    return c.kind == test_support::FakeDocumentStore::CallKind::Write && c.path.starts_with("UIDs/");
  });
  auto profile_write = std::find_if(calls.begin(), calls.end(), [](const auto& c) {
    return c.kind == test_support::FakeDocumentStore::CallKind::Write && c.path == "User/uid-player";
  });
  EXPECT_LT(registration, profile_write);
}

TEST_F(UidAssignment, TakenCandidateLeadsToANewCandidateAndANewReadNotAWrite) {
  store->uid_reads_found_taken = 2;
  db->CreatNewUID();
  Frames(10);

  auto checks = store->ReadsUnder("UIDs/");
  ASSERT_EQ(checks.size(), 3u);
  EXPECT_EQ(std::set<std::string>(checks.begin(), checks.end()).size(), 3u);
  EXPECT_EQ(test_support::Logged(world).Count("This User ID Is Exist"), 2u);
  EXPECT_EQ(store->WritesUnder("UIDs/"), std::vector<std::string>{checks[2]});  // only the free one
  EXPECT_EQ(StoredProfile()->uID, CandidateOf(checks[2]));
}

TEST_F(UidAssignment, RefusedRegistrationDrawsANewCandidateAndNeverStoresTheRefusedOne) {
  // Another game registers the first candidate between its check and its registration.
  store->FailWrites("UIDs/", 1, kEntryExists);
  db->CreatNewUID();
  Frames(10);

  auto checks = store->ReadsUnder("UIDs/");
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_NE(checks[0], checks[1]);
  EXPECT_EQ(store->WritesUnder("UIDs/"), checks);
  EXPECT_FALSE(store->Get(checks[0]));
  EXPECT_EQ(StoredShortIds(), std::vector<std::string>{CandidateOf(checks[1])});
  EXPECT_EQ(db->UpdateInfo->uID, CandidateOf(checks[1]));
}

TEST_F(UidAssignment, CandidateRegisteredByAnotherPlayerIsRefusedByTheStore) {
  // Both find the same candidate free; the store keeps the first registration.
  db->CreatNewUID();
  auto first = store->ReadsUnder("UIDs/").at(0);
  store->Put(first, R"({"OrignalID":"quicker-player"})");
  Frames(10);

  EXPECT_EQ(store->Get(first), std::optional<std::string>(R"({"OrignalID":"quicker-player"})"));
  auto shorts = StoredShortIds();
  ASSERT_EQ(shorts.size(), 1u);
  EXPECT_NE(shorts[0], CandidateOf(first));
  EXPECT_EQ(store->Get("UIDs/" + shorts[0]), std::optional<std::string>(R"({"OrignalID":"uid-player"})"));
}

TEST_F(UidAssignment, EndlessRefusalsStopAfterTwentyCandidatesWithoutAnId) {
  store->FailWrites("UIDs/", 1000, kEntryExists);
  db->CreatNewUID();
  Frames(60);

  EXPECT_EQ(store->ReadsUnder("UIDs/").size(), 20u);
  EXPECT_TRUE(test_support::Logged(world).Contains("No free User ID after 20 attempts"));
  EXPECT_TRUE(StoredShortIds().empty());
  EXPECT_EQ(StoredProfile()->uID, "");
}

TEST_F(UidAssignment, FailedCheckEndsTheAssignmentWithoutRetry) {
  store->FailReads("UIDs/", 1);
  db->CreatNewUID();
  Frames(10);

  EXPECT_EQ(store->ReadsUnder("UIDs/").size(), 1u);
  EXPECT_TRUE(store->WritesUnder("UIDs/").empty());
  EXPECT_TRUE(StoredShortIds().empty());
  EXPECT_TRUE(db->CheckifUID);
}

TEST_F(UidAssignment, CheckThatCannotStartEndsSilently) {
  store->SetThrowOnStart(true);
  db->CreatNewUID();
  store->SetThrowOnStart(false);
  Frames(5);
  EXPECT_TRUE(store->ReadsUnder("UIDs/").empty());
  EXPECT_TRUE(store->WritesUnder("UIDs/").empty());
  EXPECT_TRUE(db->CheckifUID);
}

TEST_F(UidAssignment, ProfileWithAShortIdNeverStartsAnAssignment) {
  StoreProfile(FreshProfile());
  db->CreatNewUID();
  Frames(5);

  EXPECT_TRUE(store->ReadsUnder("UIDs/").empty());
  EXPECT_TRUE(store->WritesUnder("UIDs/").empty());
  EXPECT_EQ(StoredProfile()->uID, "1234567801");
}

TEST_F(UidAssignment, TheFlowEndsStoredOnlyOnceTheProfileWriteIsAcknowledged) {
  db->CreatNewUID();
  EXPECT_EQ(db->ShortIdStatus(), Database::ShortIdState::Assigning);
  Frames(1);  // checked; the registration is made
  ASSERT_EQ(store->WritesUnder("UIDs/").size(), 1u);
  store->SetHold(true);  // the profile write will stay on its way
  Frames(3);
  EXPECT_EQ(db->ShortIdStatus(), Database::ShortIdState::Assigning);
  EXPECT_FALSE(test_support::Logged(world).ContainsPart("This User ID Is Stored!"));
  store->SetHold(false);
  store->ReleaseHeld();
  Frames(3);
  EXPECT_EQ(db->ShortIdStatus(), Database::ShortIdState::Stored);
  EXPECT_TRUE(test_support::Logged(world).ContainsPart("This User ID Is Stored! " + db->RegisteredShortId()));
  EXPECT_EQ(StoredProfile()->uID, db->RegisteredShortId());
}

TEST_F(UidAssignment, AFailedProfileWriteSaysSoAndTheNextLoadStoresTheSameRegisteredId) {
  store->FailWrites("User/", 1, "connection reset");
  db->CreatNewUID();
  world.RunUntil([&] { return db->ShortIdStatus() == Database::ShortIdState::Failed; }, 1, 60);
  EXPECT_TRUE(test_support::Logged(world).ContainsPart("The User ID was not assigned: the profile write failed: connection reset"));
  const std::string registered = db->RegisteredShortId();
  ASSERT_FALSE(registered.empty());

  // The load after the failed write finds the profile still without it.
  Frames(10);
  EXPECT_EQ(db->ShortIdStatus(), Database::ShortIdState::Stored);
  EXPECT_EQ(StoredProfile()->uID, registered);
  EXPECT_EQ(store->WritesUnder("UIDs/").size(), 1u) << "no second registration";
}

TEST_F(UidAssignment, ALoadThatStartedBeforeTheProfileWriteDoesNotTakeTheIdOutOfTheCopy) {
  // A load is on its way with the profile as it was before the short ID.
  store->SetHold(true);
  db->LoadData();
  store->SetHold(false);
  db->CreatNewUID();
  Frames(10);
  ASSERT_EQ(db->ShortIdStatus(), Database::ShortIdState::Stored);
  store->ReleaseHeld();  // the old read arrives now
  Frames(2);
  EXPECT_EQ(db->UpdateInfo->uID, db->RegisteredShortId());
  db->SaveData([](User& record) {  // a later change (a run's credit, a purchase) keeps it
    record.Fish += 10;
    return true;
  });
  Frames(3);
  EXPECT_EQ(StoredProfile()->uID, db->RegisteredShortId());
}

TEST_F(UidAssignment, ControllerDestroyedMidAssignmentStoresNoShortId) {
  store->SetHold(true);
  db->CreatNewUID();
  world.Destroy(db.Object());
  Frames(2);
  store->SetHold(false);
  store->ReleaseHeld();
  Frames(5);
  EXPECT_TRUE(store->WritesUnder("UIDs/").empty());
  EXPECT_TRUE(StoredShortIds().empty());
}

}  // namespace
}  // namespace account_test
