// The profile round trip on its own: which record is read, what a completed
// read does to the working copy, the restart of a faulted read, and the
// rules of guarded and unguarded changes.

#include "game/shell/ProfileRoundTrip.h"

#include <gtest/gtest.h>

#include "tests/game/account/account_world.h"
#include "tests/support/log_recorder.h"

namespace account_test {
namespace {

// A controller that takes part in the round trip.
class Holder : public engine::Component {
 public:
  // Starts as a present but empty record, which the round trip treats differently from an absent
  // one. It must stay declared before trip, which is constructed with it.
  std::optional<User> copy = User{};
  ProfileRoundTrip trip{*this, copy};
  int loaded = 0;
  // Counts the loads that completed, so a test can tell a read that ended without a result (0)
  // from one that found nothing stored (1).
  void OnCreate() override {
    trip.on_loaded = [this] { ++loaded; };
  }
};

// Adds `fish` to the record.
ProfileRoundTrip::Change AddFish(int fish) {
  // Adds to whatever record it is handed instead of setting a total, so the same change can be
  // applied again to a record read afresh. Returning true says that the change applies.
  return [fish](User& record) {
    record.Fish += fish;
    return true;
  };
}

class RoundTrip : public AccountWorld {
 protected:
  // The holder is a member, so it is created before this body signs the player in. No load starts
  // by itself in these tests; each one calls Load or Apply when it needs to.
  RoundTrip() { SignedIn(); }
  engine::Ref<Holder> holder = world.CreateObject("Holder").AddComponent<Holder>();
};

TEST_F(RoundTrip, LoadReadsTheSignedInPlayersRecordAndReplacesTheCopyOnTheMainThread) {
  store->Put(kPlayerPath, json::Write(NamedProfile()));
  holder->copy->Name = "stale";
  holder->trip.Load();
  // The read is sent inside Load itself, before any frame; what waits for a frame is the result
  // reaching the copy and on_loaded.
  EXPECT_EQ(store->Reads(), 1);
  EXPECT_EQ(store->Calls()[0].path, kPlayerPath);
  // The completion waits for the main thread's next frame.
  EXPECT_EQ(holder->copy->Name, "stale");
  EXPECT_EQ(holder->loaded, 0);
  Frames(1);
  EXPECT_EQ(holder->copy, NamedProfile());
  EXPECT_EQ(holder->loaded, 1);
}

TEST_F(RoundTrip, ANamedIdIsReadInsteadOfThePlayersOwn) {
  store->Put("User/friend-7", json::Write(NamedProfile("friend-7")));
  // read_id is a function, not a value, so the id can be exchanged between loads, as the tests
  // with several ids do.
  holder->trip.read_id = [] { return std::string("friend-7"); };
  holder->trip.Load();
  Frames(1);
  EXPECT_EQ(store->Calls().at(0).path, "User/friend-7");
  EXPECT_EQ(holder->copy->ID, "friend-7");
}

TEST_F(RoundTrip, APathThatHoldsNothingMakesTheCopyAbsentAndStillCompletes) {
  holder->trip.Load();
  Frames(1);
  // Nothing stored is an answer, not a fault: the copy is emptied and on_loaded still runs. An
  // unreadable text also empties the copy, but on_loaded does not run.
  EXPECT_FALSE(holder->copy.has_value());
  EXPECT_EQ(holder->loaded, 1);
}

TEST_F(RoundTrip, StoredRecordWithoutSomeKeysLoadsWithTheirEmptyValues) {
  store->Put(kPlayerPath, R"({"ID":"uid-player","Name":"Salem","Fish":90})");
  holder->trip.Load();
  Frames(1);
  ASSERT_TRUE(holder->copy.has_value());
  EXPECT_EQ(holder->copy->Fish, 90);
  EXPECT_TRUE(holder->copy->Purchases.empty());
  EXPECT_TRUE(holder->copy->Gifts.empty());
  EXPECT_EQ(holder->copy->InvitePlayers, Invite{});
}

TEST_F(RoundTrip, AStoredTextThatIsNoRecordFailsTheReadAndIsNeverWrittenOver) {
  // A good read first: the controller holds a working copy of the profile.
  store->Put(kPlayerPath, json::Write(NamedProfile()));
  holder->trip.Load();
  Frames(1);
  ASSERT_TRUE(holder->copy.has_value());
  ASSERT_EQ(holder->loaded, 1);

  // Then the stored text turns into something the game cannot read (too deep, too long, cut off).
  const std::string deep = std::string(R"({"ID":"uid-player","Name":"Salem","Deep":)") + std::string(100, '[') +
                           std::string(100, ']') + "}";
  // Both texts begin like a proper record with the right id and name, one nested 100 arrays deep
  // and one ending inside a string. A recognisable beginning must not be enough for any of it to
  // be used.
  for (const std::string& unreadable : {deep, std::string(R"({"ID":"uid-player","Name":"Sal)")}) {
    SCOPED_TRACE(unreadable.substr(0, 40));
    store->Put(kPlayerPath, unreadable);
    holder->trip.Load();
    Frames(1);
    EXPECT_FALSE(holder->copy.has_value()) << "nothing is taken from it";
    EXPECT_EQ(holder->loaded, 1) << "no flow goes on with it";
    EXPECT_GE(test_support::Logged(world).CountLevel(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(test_support::Logged(world).ContainsPart("The stored profile User/uid-player is not a record"));

    // A record this controller still holds (an older copy, a fresh one) is not written over it.
    std::string why;
    // The failed read has emptied the copy, so one is put back by hand. Without it Apply would end
    // with "no profile is loaded" and the refusal to write over the unreadable text would go
    // untested.
    holder->copy = NamedProfile();
    holder->trip.Apply(AddFish(1), ProfileRoundTrip::Guard::Unguarded, ProfileRoundTrip::AfterWrite::Nothing,
                       [&](const std::string& error) { why = error; });
    Frames(1);
    EXPECT_EQ(why, "the stored profile could not be read");
    EXPECT_EQ(store->Get(kPlayerPath), unreadable);
  }

  // Once the stored record reads again, writes go through again.
  store->Put(kPlayerPath, json::Write(NamedProfile()));
  holder->trip.Load();
  Frames(1);
  EXPECT_EQ(holder->loaded, 2);
  // Starts with a text of its own because success is reported as an empty string: only a callback
  // that really ran can turn it into "".
  std::string why = "not told";
  holder->trip.Apply(AddFish(1), ProfileRoundTrip::Guard::Unguarded, ProfileRoundTrip::AfterWrite::Nothing,
                     [&](const std::string& error) { why = error; });
  Frames(1);
  EXPECT_EQ(why, "");
}

TEST_F(RoundTrip, AFaultedReadStartsANewLoadAtOnceUntilOneSucceeds) {
  store->Put(kPlayerPath, json::Write(NamedProfile()));
  store->FailReads("User/", 3);
  holder->trip.Load();
  Frames(10);
  EXPECT_EQ(store->Reads(kPlayerPath), 4);  // three faulted, one answered
  EXPECT_EQ(holder->loaded, 1);             // faulted reads complete nothing
  EXPECT_EQ(holder->copy, NamedProfile());
}

TEST_F(RoundTrip, FaultedReadsKeepOneRetryLoopBetweenThemWhileOthersAreOnTheirWay) {
  // Loads scheduled while the network is down must not each keep retrying.
  store->Put(kPlayerPath, json::Write(NamedProfile()));
  store->FailReads("User/", 3);
  store->SetHold(true);
  // All three reads are under way before any of them fails. If each kept its own retry there would
  // be 3 + 3 = 6 reads; sharing one gives 3 + 1 = 4, and a single completed load.
  for (int i = 0; i < 3; ++i) holder->trip.Load();
  store->SetHold(false);
  store->ReleaseHeld();
  Frames(5);
  EXPECT_EQ(store->Reads(kPlayerPath), 4);  // three faulted, one retry answered
  EXPECT_EQ(holder->loaded, 1);
  EXPECT_EQ(holder->copy, NamedProfile());
}

TEST_F(RoundTrip, AReadThatCannotStartEndsSilentlyWithoutARetry) {
  store->SetThrowOnStart(true);
  EXPECT_NO_THROW(holder->trip.Load());
  // Starting works again before the frames run, so a retry would be counted as a read. Zero reads
  // afterwards shows that none was made.
  store->SetThrowOnStart(false);
  Frames(5);
  EXPECT_EQ(store->Reads(), 0);
  EXPECT_EQ(holder->loaded, 0);
  EXPECT_EQ(holder->copy, User{});
}

TEST_F(RoundTrip, NoReadGoesToAnEmptyIdOrAPathBeyondOneRecord) {
  // The id becomes part of the path after "User/", so an empty one names no record and one with a
  // slash would lead to another place. Such ids are turned away before the store is called.
  for (const char* id : {"", "a/b", "../UIDs"}) {
    holder->trip.read_id = [id] { return std::string(id); };
    holder->trip.Load();
  }
  Frames(2);
  EXPECT_EQ(store->Reads(), 0);
}

TEST_F(RoundTrip, ACompletionAfterTheControllerIsGoneDoesNothing) {
  // The counter lives in the test, because the holder and its own counter are gone by the time the
  // read is released. The frame between Destroy and the release lets the removal finish first.
  int loaded_elsewhere = 0;
  holder->trip.on_loaded = [&] { ++loaded_elsewhere; };
  store->SetHold(true);
  holder->trip.Load();
  holder->Object().Destroy();
  Frames(1);
  store->ReleaseHeld();
  Frames(2);
  EXPECT_EQ(loaded_elsewhere, 0);
}

// The id serves both as the record's ID and as the id the round trip asks for; written says
// whether exactly one write or none is expected.
struct WriteCase {
  const char* what;
  ProfileRoundTrip::Guard guard;
  std::string name;
  std::string id;
  bool written;
};

TEST_F(RoundTrip, GuardedChangesSkipAnEmptyNameAndNoWriteGoesToAnEmptyId) {
  using G = ProfileRoundTrip::Guard;
  const WriteCase cases[] = {
      {"guarded, named", G::Guarded, "Salem", "p1", true},
      {"guarded, empty name", G::Guarded, "", "p2", false},
      {"unguarded, empty name", G::Unguarded, "", "p3", true},
      {"unguarded, named", G::Unguarded, "Salem", "p4", true},
      {"guarded, empty id", G::Guarded, "Salem", "", false},
      {"unguarded, empty id", G::Unguarded, "Salem", "", false},
      {"unguarded, id reaching another path", G::Unguarded, "Salem", "x/../../UIDs/1", false},
  };
  for (const auto& c : cases) {
    User record = NamedProfile(c.id);
    record.Name = c.name;
    // Ids that cannot name a single record get nothing stored. The calls are cleared next, so each
    // case counts its own writes.
    if (!c.id.empty() && c.id.find('/') == std::string::npos) store->Put("User/" + c.id, json::Write(record));
    store->ClearCalls();
    holder->trip.read_id = [id = c.id] { return id; };
    holder->copy = record;
    holder->trip.Apply(AddFish(3), c.guard, ProfileRoundTrip::AfterWrite::Nothing);
    Frames(2);
    EXPECT_EQ(store->Writes(), c.written ? 1 : 0) << c.what;
    if (c.written) {
      // The local record receives the same change to become the expected one. For "p3" that is an
      // empty name with 3 more fish: without the guard the name does not matter.
      record.Fish += 3;
      EXPECT_EQ(Stored("User/" + c.id), record) << c.what;
    }
  }
}

TEST_F(RoundTrip, TheChangeIsWrittenOnTheRecordAsReadNotOnLaterEditsOfTheCopy) {
  store->Put(kPlayerPath, json::Write(NamedProfile()));
  holder->trip.Load();
  Frames(1);
  store->SetHold(true);
  holder->trip.Apply(AddFish(5), ProfileRoundTrip::Guard::Unguarded, ProfileRoundTrip::AfterWrite::Nothing);
  EXPECT_EQ(holder->copy->Fish, NamedProfile().Fish + 5) << "the copy shows the change at once";
  // Made while the write is held back. The stored record must lack it, and once the write
  // completes the copy is replaced by what was stored, so "edited" disappears there as well.
  holder->copy->Name = "edited";  // an edit of the copy alone is not part of the write
  store->ReleaseHeld();
  User expected = NamedProfile();
  expected.Fish += 5;
  EXPECT_EQ(Stored(), expected);
  Frames(1);
  EXPECT_EQ(holder->copy, expected) << "the copy becomes what was stored";
}

TEST_F(RoundTrip, AnAbsentCopyIsNeverWritten) {
  holder->copy.reset();
  std::string why;
  holder->trip.Apply(AddFish(1), ProfileRoundTrip::Guard::Unguarded, ProfileRoundTrip::AfterWrite::Reload,
                     [&](const std::string& error) { why = error; });
  Frames(2);
  // No calls at all, reads included: although a reload was asked for, a change that never reaches
  // a write does not start one either.
  EXPECT_TRUE(store->Calls().empty());
  EXPECT_EQ(why, "no profile is loaded");
}

TEST_F(RoundTrip, AReloadingChangeStartsOneLoadWhenItCompletesEvenAfterAFault) {
  store->Put(kPlayerPath, json::Write(NamedProfile()));
  holder->trip.Load();
  Frames(1);
  for (bool fault : {false, true}) {
    store->ClearCalls();
    if (fault) store->FailWrites("User/", 1);
    store->SetHold(true);
    holder->trip.Apply(AddFish(1), ProfileRoundTrip::Guard::Unguarded, ProfileRoundTrip::AfterWrite::Reload);
    // With the store holding the write back, these frames give a load that did not wait the chance
    // to show itself. The second pass repeats this with a failing write, which must still lead to
    // one load and no second write.
    Frames(2);
    EXPECT_EQ(store->Reads(), 0) << "the load waits for the write; fault=" << fault;
    store->SetHold(false);
    store->ReleaseHeld();
    Frames(2);
    EXPECT_EQ(store->Reads(kPlayerPath), 1) << "fault=" << fault;
    EXPECT_EQ(store->Writes(kPlayerPath), 1) << "a failed write is not sent again; fault=" << fault;
  }
}

TEST_F(RoundTrip, AChangeOfARecordAlreadyReadStartsNoRead) {
  store->Put(kPlayerPath, json::Write(NamedProfile()));
  holder->trip.Load();
  Frames(1);
  store->ClearCalls();
  // The load has already supplied the record and the version to write against, so the change goes
  // straight to its write.
  holder->trip.Apply(AddFish(1), ProfileRoundTrip::Guard::Guarded, ProfileRoundTrip::AfterWrite::Nothing);
  Frames(3);
  EXPECT_EQ(store->Writes(kPlayerPath), 1);
  EXPECT_EQ(store->Reads(), 0);
}

// A store where someone else changes the record just before every
// conditional write of it arrives.
class OvertakingStore : public test_support::FakeDocumentStore {
 public:
  tasks::Task<cloud::ConditionalWrite> WriteIf(const cloud::DocumentReference& reference, std::string json,
                                               std::string read_at) override {
    User other = json::ReadOrNone<User>(Get(reference.Path()).value_or("")).value_or(User{});
    // The version follows from the stored text, so the text has to differ on each call. One more
    // diamond makes the caller's read_at outdated just before the base class compares it, and the
    // write is refused every time.
    other.Diamond += 1;
    Put(reference.Path(), json::Write(other));
    return FakeDocumentStore::WriteIf(reference, std::move(json), std::move(read_at));
  }
};

TEST_F(RoundTrip, AChangeKeptBeingOvertakenGivesUpAfterTheLastAttemptAndShowsWhatIsStored) {
  auto overtaking = std::make_shared<OvertakingStore>();
  // Replaces the fixture's store before the first load, so the record is read from the same store
  // that later refuses the writes.
  world.GetServices().Provide<cloud::DocumentStore>(overtaking);
  overtaking->Put(kPlayerPath, json::Write(NamedProfile()));
  holder->trip.Load();
  Frames(1);
  std::optional<std::string> why;
  holder->trip.Apply(AddFish(7), ProfileRoundTrip::Guard::Unguarded, ProfileRoundTrip::AfterWrite::Nothing,
                     [&](const std::string& error) { why = error; });
  RunTo(world.GetTime().time + 10);  // longer than every pause between attempts
  EXPECT_EQ(why, ProfileRoundTrip::kChangedMeanwhile);
  // Writes and conflicts both equal the limit: each attempt was sent and refused, and none
  // followed the last one.
  EXPECT_EQ(overtaking->Writes(kPlayerPath), ProfileRoundTrip::kChangeAttempts);
  EXPECT_EQ(overtaking->Conflicts(), ProfileRoundTrip::kChangeAttempts);
  const std::optional<User> stored = StoredUser(*overtaking, kPlayerPath);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->Fish, NamedProfile().Fish) << "the change is not stored";
  EXPECT_EQ(holder->copy->Fish, NamedProfile().Fish) << "the copy no longer shows it";
}

TEST_F(RoundTrip, ChangesOfOneRoundTripAreWrittenOneAfterAnotherWithoutOvertakingEachOther) {
  store->Put(kPlayerPath, json::Write(NamedProfile()));
  holder->trip.Load();
  Frames(1);
  std::vector<std::string> ended;
  store->SetHold(true);
  // The amounts 1, 2 and 4 add up differently for every subset, so a lost change can be told from
  // the total: 5 extra fish instead of 7 would mean that the 2 went missing.
  for (int fish : {1, 2, 4})
    holder->trip.Apply(AddFish(fish), ProfileRoundTrip::Guard::Unguarded, ProfileRoundTrip::AfterWrite::Nothing,
                       [&](const std::string& error) { ended.push_back(error); });
  EXPECT_EQ(holder->copy->Fish, NamedProfile().Fish + 7) << "the copy shows all three at once";
  // Each round steps a frame and then lets the held calls through, so a change can complete and
  // the next one be sent with the version just stored. Ten rounds leave room for all three.
  for (int i = 0; i < 10; ++i) {
    Frames(1);
    store->ReleaseHeld();
  }
  store->SetHold(false);
  EXPECT_EQ(ended, (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(store->Conflicts(), 0) << "each is written on the version the one before stored";
  EXPECT_EQ(Stored()->Fish, NamedProfile().Fish + 7);
  EXPECT_EQ(holder->copy->Fish, NamedProfile().Fish + 7);
}

TEST_F(RoundTrip, ARecordChangedElsewhereIsReadAgainAndTheChangeAppliedToIt) {
  store->Put(kPlayerPath, json::Write(NamedProfile()));
  holder->trip.Load();
  Frames(1);
  User elsewhere = NamedProfile();
  elsewhere.Purchases = {"11"};
  // Stored behind the round trip's back: its version is still that of the first text. The first
  // write is refused for that, and the result must hold both the purchase "11" and the 5 fish.
  store->Put(kPlayerPath, json::Write(elsewhere));  // after this device's read
  std::optional<std::string> why;
  holder->trip.Apply(AddFish(5), ProfileRoundTrip::Guard::Unguarded, ProfileRoundTrip::AfterWrite::Nothing,
                     [&](const std::string& error) { why = error; });
  Frames(5);
  EXPECT_EQ(why, "");
  elsewhere.Fish += 5;
  EXPECT_EQ(Stored(), elsewhere);
  EXPECT_EQ(holder->copy, elsewhere);
  ASSERT_EQ(store->Calls().size(), 4u);  // load, refused write, fresh read, write
  // The refused write carried the version of the record as first loaded, which shows that the
  // change elsewhere was noticed by comparing versions and not by a read made beforehand.
  EXPECT_EQ(store->Calls()[1].read_at, test_support::FakeDocumentStore::VersionOf(json::Write(NamedProfile())));
}

}  // namespace
}  // namespace account_test
