// The send form of the profile controller and the friends window's request
// entries, against an in-memory store: which typed IDs become requests, how
// an acceptance lands in both records, and that it ends without its entry.

#include <gtest/gtest.h>

#include "game/account/Database.h"
#include "game/social/FrinedsRequst.h"
#include "game/social/MassegesBox.h"
#include "tests/game/account/account_world.h"

namespace {

using account_test::NamedProfile;

// The long ID keys the profile under "User/"; the short one is what a player types, and keys a
// record under "UIDs/" that leads to the long ID.
constexpr const char* kOtherId = "uid-other";
constexpr const char* kOtherShortId = "5555555555";

// Puts two profiles in the store, the signed-in player's and Noor's, and wires a Database to the
// send form. The tests then drive the form and judge the outcome by the stored records rather than
// by the component's own copy.
class FriendsTest : public account_test::AccountWorld {
 protected:
  FriendsTest() {
    SignedIn();
    User other = NamedProfile(kOtherId);
    other.uID = kOtherShortId;
    other.Name = "Noor";
    store->Put("User/" + std::string(kOtherId), json::Write(other));
    store->Put("UIDs/" + std::string(kOtherShortId), json::Write(uID{kOtherId}));
    // The own profile has to be stored before the Database exists, because the frames run at the
    // end of this constructor load it.
    store->Put(account_test::kPlayerPath, json::Write(NamedProfile()));
    errors = ErrorBox();
    db = world.CreateObject("Database").AddComponent<Database>([&](Database& d) {
      d.error_box_massege = errors;
      d._SendFR_ID = FieldObject("SendFR_ID");
      d._SendFR_Send = ButtonObject("SendFR_Send");
      d._SendFR_Loading = HiddenObject("SendFR_Loading");
    });
    Frames(3);  // the own profile is loaded
  }
  // Fills the field afresh on each call, which matters because a successful request empties it.
  // The frames afterwards let the lookup, read and write finish before the caller checks anything.
  void Send(const std::string& typed) {
    SetText(db->_SendFR_ID, typed);
    db->SendFriendRequst();
    Frames(5);
  }
  // Reads straight from the store and dereferences the result, so a record must exist for the
  // given ID.
  std::vector<std::string> RequestsOf(const std::string& id) { return Stored("User/" + id)->FriendsRequsts; }

  engine::Ref<ErrorsMasseges> errors;
  engine::Ref<Database> db;
};

TEST_F(FriendsTest, TypedIdsThatNameNoOtherPlayerRaiseIdNotExistAndWriteNothing) {
  // After the own ID come an unregistered ID of the right length, one too short, Noor's ID with an
  // extra digit, ten characters with a slash that would add a level to a store path, and nothing
  // at all.
  for (const std::string typed : {"1234567801" /* own */, "7777777777", "12345", "55555555550", "55555/5555", ""}) {
    SCOPED_TRACE(typed);
    // Hides the box left open by the previous ID, so that an old error cannot pass for a new one.
    errors.Get()->Object().Hide();
    Send(typed);
    EXPECT_EQ(Raised(errors), "IDnotExist");
    // After a refusal the form must be ready for another try: button usable, loading sign gone.
    EXPECT_TRUE(Interactable(db->_SendFR_Send));
    EXPECT_FALSE(db->_SendFR_Loading.IsShown());
  }
  EXPECT_TRUE(RequestsOf(kOtherId).empty());
}

TEST_F(FriendsTest, ARequestAppendsTheOwnIdOnceAndASecondOneIsAlreadySent) {
  Send(kOtherShortId);
  EXPECT_EQ(Raised(errors), std::nullopt);
  EXPECT_EQ(RequestsOf(kOtherId), std::vector<std::string>{account_test::kPlayerId});
  EXPECT_EQ(db->_SendFR_ID.Require<engine::InputField>().text, "") << "the form is emptied";
  // The first request is now in Noor's stored list, which is what makes this one a duplicate; the
  // list must still hold a single entry afterwards.
  Send(kOtherShortId);
  EXPECT_EQ(Raised(errors), "IDalradySent");
  EXPECT_EQ(RequestsOf(kOtherId), std::vector<std::string>{account_test::kPlayerId});
}

// When the other player already asked, a request the other way is still
// sent: each then holds a pending request from the other.
TEST_F(FriendsTest, MutualRequestsBothStayPending) {
  User own = NamedProfile();
  // The opposite request goes directly into the store. Both lists are checked at the end, so
  // turning the pair into a friendship or dropping one side would fail.
  own.FriendsRequsts = {kOtherId};
  store->Put(account_test::kPlayerPath, json::Write(own));
  Send(kOtherShortId);
  EXPECT_EQ(Raised(errors), std::nullopt);
  EXPECT_EQ(RequestsOf(kOtherId), std::vector<std::string>{account_test::kPlayerId});
  EXPECT_EQ(RequestsOf(account_test::kPlayerId), std::vector<std::string>{kOtherId});
}

// Adds the friends window on top of the send form's world, with two pending requests: one from
// Noor, who has a record, and one from "uid-third", who has none.
class RequestEntryTest : public FriendsTest {
 protected:
  RequestEntryTest() {
    User own = NamedProfile();
    own.FriendsRequsts = {kOtherId, "uid-third"};
    store->Put(account_test::kPlayerPath, json::Write(own));
    // The fixture already loaded a profile without requests, so the changed record is loaded again
    // before the window opens.
    db->LoadData();
    Frames(3);
    // The window stays hidden until its prefab, parent and database are set; showing it earlier
    // would let it list entries with those fields empty.
    engine::Obj window = HiddenObject("MassegesBox");
    content = world.CreateObject("ContentFriendRequsts", window);
    box = window.AddComponent<MassegesBox>([&](MassegesBox& b) {
      b.FriendRequstsPrefab = {"FriendRequst", [](engine::World& w) {
                                 engine::Obj card = w.CreateObject("FriendRequst");
                                 engine::Obj name = w.CreateObject("NameText", card);
                                 name.AddComponent<engine::Label>();
                                 // The order is significant: index 0 is Accept and index 1 is
                                 // Refuse, and the tests look at buttons[0] as the accept button.
                                 std::array<engine::Obj, 2> buttons = {w.CreateObject("Accept", card), w.CreateObject("Refuse", card)};
                                 for (engine::Obj b : buttons) b.AddComponent<engine::Button>();
                                 card.AddComponent<FrinedsRequst>([&](FrinedsRequst& e) {
                                   e.NameText = name;
                                   e.buttons = buttons;
                                 });
                                 return card;
                               }};
      b.ContentFriendRequsts = content;
      b.DB = db;
    });
    window.Show();
    Frames(3);
  }
  // Returns an empty reference when no live entry has this ID, so tests can use it to check that
  // an entry has gone as well as to find one.
  engine::Ref<FrinedsRequst> EntryOf(const std::string& id) {
    for (auto& e : world.FindComponents<FrinedsRequst>())
      if (e->ID == id) return e;
    return {};
  }

  engine::Obj content;
  engine::Ref<MassegesBox> box;
};

TEST_F(RequestEntryTest, TheWindowListsOneEntryPerRequestAndEachShowsItsRequester) {
  ASSERT_EQ(box->FriendsRequstsList.size(), 2u);
  auto entry = EntryOf(kOtherId);
  ASSERT_TRUE(entry);
  EXPECT_EQ(TextOf(entry->NameText), "Noor");
  EXPECT_TRUE(Interactable(entry->buttons[0]));
  auto missing = EntryOf("uid-third");  // nothing stored for this requester
  ASSERT_TRUE(missing);
  EXPECT_FALSE(Interactable(missing->buttons[0])) << "no record read: the entry cannot answer";
}

// The acceptance writes the own record, and the requester's record gets
// the own ID even though the entry is gone at once and the first write fails.
TEST_F(RequestEntryTest, AnAcceptanceLandsInBothRecordsAfterItsEntryIsGone) {
  // Only one write to Noor's record fails, so the friendship can reach it only through a further
  // attempt.
  store->FailWrites("User/" + std::string(kOtherId), 1);
  EntryOf(kOtherId)->Event(true);
  Frames(2);
  EXPECT_FALSE(EntryOf(kOtherId)) << "the entry goes at once";
  // Five seconds leave room for the repeated write, which has to finish although the entry that
  // began it no longer exists.
  RunTo(world.GetTime().time + 5);
  const User own = *Stored();
  // Only the answered request leaves the list; the one from "uid-third" stays pending.
  EXPECT_EQ(own.FriendsRequsts, std::vector<std::string>{"uid-third"});
  EXPECT_EQ(own.Friends, std::vector<std::string>{kOtherId});
  EXPECT_EQ(Stored("User/" + std::string(kOtherId))->Friends, std::vector<std::string>{account_test::kPlayerId});
}

TEST_F(RequestEntryTest, ARefusalRemovesTheRequestAndLeavesTheRequesterAsItWas) {
  // Keeps the stored text itself, so any rewrite of the requester's record that changes it shows
  // up, whichever field it touches.
  const auto requester_before = store->Get("User/" + std::string(kOtherId));
  EntryOf(kOtherId)->Event(false);
  RunTo(world.GetTime().time + 2);
  EXPECT_EQ(Stored()->FriendsRequsts, std::vector<std::string>{"uid-third"});
  EXPECT_TRUE(Stored()->Friends.empty());
  EXPECT_EQ(store->Get("User/" + std::string(kOtherId)), requester_before);
}

TEST_F(RequestEntryTest, HidingTheWindowDestroysItsEntries) {
  box->Object().Hide();
  Frames(2);
  // Both sides are checked: the entries are gone from the world, and the window's list holds no
  // references to them.
  EXPECT_TRUE(world.FindComponents<FrinedsRequst>().empty());
  EXPECT_TRUE(box->FriendsRequstsList.empty());
}

}  // namespace
