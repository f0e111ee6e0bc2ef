// Gift cards: the code look-up, the once-per-player rule, the grant and the
// window it shows, and the refusals.

#include <gtest/gtest.h>

#include "game/run/opritions.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/ShowAndHideWindows.h"
#include "tests/game/account/account_fixture.h"
#include "tests/support/log_recorder.h"

namespace account_test {
namespace {

// Redeems gift codes against an in-memory store and checks what is left in the stored profile, the
// error box, the log and the store's record of reads and writes. PutCard places a card record
// under "GiftsID/", and Redeem then types a code into the field, calls CheckGift and runs frames
// until the look-up and grant have ended. SetUp has to finish first, since it stores the profile
// that a grant changes and wires the field, windows and card pictures into db. The two tests with
// a ready ad stop half-way, with the card held in db->Gift and no profile written.
constexpr const char* kCard1 = "VORKAN-GIFT-1";

class GiftTest : public AccountTest {
 protected:
  void SetUp() override {
    AccountTest::SetUp();
    // The profile goes into the store before any frame runs, because the first profile load
    // happens in the frames at the end of SetUp and must find it there.
    StoreProfile(FreshProfile());
    db->GiftCode = world.CreateObject("GiftCode");
    field = db->GiftCode.AddComponent<engine::InputField>();
    db->FinalGiftCode = world.CreateObject("FinalGiftCode");
    preview = db->FinalGiftCode.AddComponent<engine::Label>();
    engine::Obj box = world.CreateObject("ErrorBox");
    errors = box.AddComponent<ErrorsMasseges>();
    db->error_box_massege = errors;

    db->GiftsWindow = world.CreateObject("GiftsWindow");
    auto closer = db->GiftsWindow.AddComponent<ShowAndHideWindows>();
    closer->an = db->GiftsWindow.AddComponent<engine::Animator>();
    // The card pictures sit three levels below the panel that holds them.
    panel = world.CreateObject("GiftPanel");
    engine::Obj frame = world.CreateObject("Frame", panel);
    engine::Obj holder = world.CreateObject("Cards", frame);
    for (int i = 0; i < 3; ++i) db->GiftsCards.push_back(world.CreateObject("Card" + std::to_string(i), holder));
    // Starts hidden, so a test that finds the panel shown knows that the grant opened it.
    panel.Hide();
    Frames(2);  // the first profile load
  }

  // The key is what the look-up must arrive at, the card id is what the record carries. They are
  // independent, so a test can put any card under any key, even an id that db does not know.
  void PutCard(const std::string& key, const std::string& card_id) {
    GiftID gift;
    gift.ID = card_id;
    store->Put("GiftsID/" + key, json::Write(gift));
  }
  void Redeem(const std::string& code) {
    field->SetTextWithoutNotify(code);
    db->CheckGift();
    // The look-up and the profile write are answered over later frames. Five are enough even for
    // the test with two failed reads, where three reads and the write have to fit in.
    Frames(5);
  }
  // A text left in a closed box does not count: an empty result means that no error is on show.
  std::string RaisedError() const { return errors->Active() ? errors->err : ""; }

  engine::Ref<engine::InputField> field;
  engine::Ref<engine::Label> preview;
  engine::Ref<ErrorsMasseges> errors;
  engine::Obj panel;
};

TEST_F(GiftTest, FirstCardGrantsItsBoatFishAndDiamondsAndShowsItsPicture) {
  PutCard("summer", kCard1);
  Redeem("summer");

  auto profile = StoredProfile();
  ASSERT_TRUE(profile);
  // A fresh profile holds 250 fish, so this card adds 2500.
  EXPECT_EQ(profile->Fish, 2750);
  EXPECT_EQ(profile->Diamond, 15);
  // Must stop the test when it fails, as back() on an empty vector is undefined.
  ASSERT_FALSE(profile->Purchases.empty());
  EXPECT_EQ(profile->Purchases.back(), "18");
  EXPECT_EQ(profile->Gifts, std::vector<std::string>{kCard1});
  EXPECT_EQ(RaisedError(), "");
  EXPECT_TRUE(test_support::Logged(world).Contains("Gift Fine! Next >>"));
  EXPECT_TRUE(test_support::Logged(world).Contains("Get Gift! VORKAN-GIFT-1"));
  EXPECT_TRUE(test_support::Logged(world).Contains("Gift Spwan!"));

  EXPECT_TRUE(db->GiftsCards[0].IsShown());
  EXPECT_FALSE(db->GiftsCards[1].IsShown());
  EXPECT_FALSE(db->GiftsCards[2].IsShown());
  EXPECT_TRUE(panel.IsShown());
  world.Run(1.0);  // the window's closing animation
  EXPECT_FALSE(db->GiftsWindow.IsShown());
}

// The number indexes both gift_cards.ids and GiftsCards. For {1, "20"} the second id is stored
// under "code", the profile must then own item "20" and nothing else, and of the three pictures
// just the second may be shown.
struct CardCase {
  int card;
  const char* item;
};

class EachCard : public GiftTest, public testing::WithParamInterface<CardCase> {};

TEST_P(EachCard, GrantsItsOwnBoat) {
  const std::string id = db->gift_cards.ids[GetParam().card];
  PutCard("code", id);
  Redeem("code");
  auto profile = StoredProfile();
  EXPECT_EQ(profile->Purchases, std::vector<std::string>{GetParam().item});
  EXPECT_EQ(profile->Gifts, std::vector<std::string>{id});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(db->GiftsCards[i].IsShown(), i == GetParam().card) << i;
}

INSTANTIATE_TEST_SUITE_P(Cards, EachCard, testing::Values(CardCase{0, "18"}, CardCase{1, "20"}, CardCase{2, "21"}));

TEST_F(GiftTest, UpperCaseCodeFindsTheLowerCaseKey) {
  PutCard("winter-2026", kCard1);
  Redeem("WINTER-2026");
  // The whole list is compared, so a first try with the code as typed would fail here even if a
  // second, lower-case read found the card.
  EXPECT_EQ(store->ReadsUnder("GiftsID/"), std::vector<std::string>{"GiftsID/winter-2026"});
  EXPECT_EQ(StoredProfile()->Gifts, std::vector<std::string>{kCard1});
}

TEST_F(GiftTest, ArabicCodeIsLookedUpByItsShapedForm) {
  // "هَدية 26": the key keeps the fatha (after its letter), takes the joined
  // presentation forms in visual order and keeps the Western digits.
  const std::string code = "\u0647\u064E\u062F\u064A\u0629 26";
  // In visual order the number comes first, then the word from its last letter to its first: teh
  // marbuta in final form, yeh in initial form, dal in final form, heh in initial form. Yeh starts
  // a new join because dal does not connect to the letter after it.
  const std::string shaped_key = "26 \uFE94\uFEF3\uFEAA\uFEEB\u064E";
  PutCard(shaped_key, kCard1);
  Redeem(code);
  EXPECT_EQ(store->ReadsUnder("GiftsID/"), std::vector<std::string>{"GiftsID/" + shaped_key});
  EXPECT_EQ(StoredProfile()->Gifts, std::vector<std::string>{kCard1});
}

TEST_F(GiftTest, RedeemingTheSameCardTwiceGrantsOnce) {
  PutCard("summer", kCard1);
  Redeem("summer");
  Redeem("SUMMER");
  EXPECT_EQ(RaisedError(), "Card ID Is Expired");
  auto profile = StoredProfile();
  // A second grant would have made this 5250.
  EXPECT_EQ(profile->Fish, 2750);
  EXPECT_EQ(profile->Gifts.size(), 1u);
}

TEST_F(GiftTest, UnknownCodeIsExpired) {
  Redeem("nothing-stored-here");
  EXPECT_EQ(RaisedError(), "Card ID Is Expired");
  // No card may stay behind here, since the continue button grants whatever card was read.
  EXPECT_FALSE(db->Gift);
  EXPECT_EQ(StoredProfile()->Fish, 250);
}

// The last field tells whether the store may be asked for a card at all. It is false in all five
// cases, so these refusals have to come before the look-up.
struct Refusal {
  const char* name;
  bool signed_in;
  const char* code;
  const char* error;
  bool reads;
};

class GiftRefusal : public GiftTest, public testing::WithParamInterface<Refusal> {};

TEST_P(GiftRefusal, ShowsItsKeyAndGrantsNothing) {
  SignInInfo::IsPlayerSignIn = GetParam().signed_in;
  // Drops the calls made during SetUp, so that the checks below see this redemption alone.
  store->ClearCalls();
  Redeem(GetParam().code);
  EXPECT_EQ(RaisedError(), GetParam().error);
  EXPECT_EQ(store->ReadsUnder("GiftsID/").empty(), !GetParam().reads);
  EXPECT_TRUE(store->WritesUnder("User/").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GiftRefusal,
    testing::Values(Refusal{"NotSignedIn", false, "summer", "ShouldSignIn", false},
                    Refusal{"EmptyCode", true, "", "Card ID Is Empty", false},
                    // Codes that cannot name a stored card never reach another path.
                    Refusal{"Slash", true, "../User/uid-player", "Card ID Is Expired", false},
                    Refusal{"Dot", true, "gift.1", "Card ID Is Expired", false},
                    Refusal{"Bracket", true, "a[0]", "Card ID Is Expired", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GiftTest, CardWithAnUnknownIdIsAcceptedButGrantsNothing) {
  PutCard("odd", "SOME-OTHER-CARD");
  Redeem("odd");
  EXPECT_EQ(RaisedError(), "");
  EXPECT_TRUE(test_support::Logged(world).Contains("Get Gift! SOME-OTHER-CARD"));
  EXPECT_FALSE(test_support::Logged(world).Contains("Gift Spwan!"));
  // With no profile write, the unknown card is not entered among the player's used gifts either.
  EXPECT_TRUE(store->WritesUnder("User/").empty());
}

TEST_F(GiftTest, FaultedReadStartsTheRedemptionAgain) {
  PutCard("summer", kCard1);
  // The first two reads fail and the third is answered, which gives the three reads expected
  // below. The profile must still list the card once.
  store->FailReads("GiftsID/", 2);
  Redeem("summer");
  EXPECT_EQ(store->ReadsUnder("GiftsID/").size(), 3u);
  EXPECT_EQ(StoredProfile()->Gifts, std::vector<std::string>{kCard1});
}

TEST_F(GiftTest, ReadyAdThatThisNetworkHasNotLoadedGrantsNothingAndShowsNoError) {
  engine::Obj op_object = world.CreateObject("Op");
  db->op = op_object.AddComponent<opritions>([&](opritions& o) { o.Player = op_object; });
  // This flag alone holds the grant back: the card is read and kept in Gift, but the profile stays
  // unwritten although no rewarded_ads is set here.
  db->op->Ad_rewoarded_Ready = true;
  PutCard("summer", kCard1);
  Redeem("summer");
  EXPECT_EQ(RaisedError(), "");
  EXPECT_EQ(db->Gift->ID, kCard1);
  EXPECT_TRUE(store->WritesUnder("User/").empty());
  // The interface's continue button grants the card read.
  db->CountnueToGiftGiver();
  Frames(3);
  EXPECT_EQ(StoredProfile()->Gifts, std::vector<std::string>{kCard1});
}

// The second network's rewarded ads, as far as a gift sees them.
class ScriptedRewardedAds : public RewardedAds {
 public:
  std::vector<int> shown;
  // Notes the request and gives no reward, which lets the test look at the state between the ad's
  // start and its reward.
  void ShowRewarded(int _put) override { shown.push_back(_put); }
};

TEST_F(GiftTest, ReadyAdThatThisNetworkHasLoadedIsShownForTheGiftAndGrantsNothingYet) {
  engine::Obj op_object = world.CreateObject("Op");
  db->op = op_object.AddComponent<opritions>([&](opritions& o) { o.Player = op_object; });
  db->op->Ad_rewoarded_Ready = true;
  auto ads = world.CreateObject("Rewarded").AddComponent<ScriptedRewardedAds>();
  ads->Loaded = true;
  db->rewarded_ads = ads;
  PutCard("summer", kCard1);
  Redeem("summer");
  // One request, made with 4 as its argument.
  EXPECT_EQ(ads->shown, std::vector<int>{4});
  EXPECT_EQ(RaisedError(), "");
  EXPECT_EQ(db->Gift->ID, kCard1);  // the ad's reward grants this card
  EXPECT_TRUE(store->WritesUnder("User/").empty());
}

TEST_F(GiftTest, GiftGiverWithAnEmptyNameChangesAndWritesNothing) {
  User nameless = FreshProfile();
  nameless.Name = "";
  StoreProfile(nameless);
  store->ClearCalls();
  db->GiftGiver(kCard1);
  Frames(3);
  EXPECT_EQ(db->UpdateInfo->Fish, 250);
  EXPECT_TRUE(db->UpdateInfo->Gifts.empty());
  EXPECT_TRUE(store->WritesUnder("User/").empty());
  // Either of the two may be shown by itself. The picture reaches the player when the card and the
  // panel around it are both shown.
  EXPECT_FALSE(db->GiftsCards[0].IsShown() && panel.IsShown());
}

TEST_F(GiftTest, PreviewShowsTheShapedCodeEveryFrame) {
  field->SetTextWithoutNotify("\u0644\u0627");  // lam-alef becomes one ligature
  Frames(1);
  EXPECT_EQ(preview->text, "\uFEFB");
  // The preview keeps the capital letter, while the look-up uses the lower-case form of a code.
  field->SetTextWithoutNotify("Code-1");
  Frames(1);
  EXPECT_EQ(preview->text, "Code-1");
}

}  // namespace
}  // namespace account_test
