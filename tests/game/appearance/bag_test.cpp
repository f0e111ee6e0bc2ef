// The bag window: one card per purchase; a tap puts the item on.
#include <gtest/gtest.h>

#include "game/account/Database.h"
#include "game/appearance/Bag.h"
#include "game/appearance/Lay.h"
#include "game/scenes/single_player.h"
#include "game/scenes/store/store_bag_window.h"
#include "tests/game/appearance/character_world.h"
#include "tests/support/log_recorder.h"

namespace appearance_test {
namespace {

// Builds the bag window with a database and a character in a small world, then checks the cards
// against the profile's purchase list. Build must come first, since it creates the window hidden
// and fills in the purchases; Open and Close then switch the window and step one frame so that the
// cards can be read. Cards are identified by their object names, which are the item numbers as
// text. Taps are checked through both the character's shown parts and the saved settings.
class BagWindow : public StaticsReset {
 protected:
  void Build(std::vector<std::string> purchases) {
    w.Settings().SetInt("FirstTime", 1);
    {
      engine::World::Construction scope(w.world);
      scenes::SinglePlayerScene scene;
      scene.canvas = w.world.CreateObject("Canvas");
      scene.database = w.world.CreateObject("Database").AddComponent<Database>();
      scene.full_character = scenes::BuildCharacterLook(w.world, w.world.CreateObject("Character"), false);
      w.full = scene.full_character;
      window = scenes::BuildBagWindow(w.world, scene);
      window.Hide();
      // The links the scene's wiring makes.
      scene.bag->db = scene.database;
      scene.bag->FullCharacter = scene.full_character;
      db = scene.database;
    }
    // The purchases are set while the window is still hidden, so the first Open already sees them.
    db->UpdateInfo->Purchases = std::move(purchases);
    w.world.Step(kFrame);
  }
  Bag& TheBag() { return window.Require<Bag>(); }
  // The child is looked up by its exact name, so the spelling must match the one the window is
  // built with.
  std::vector<engine::Obj> Cards() { return window.Child("countent").Children(); }
  std::vector<std::string> CardNames() {
    std::vector<std::string> names;
    for (const engine::Obj& c : Cards()) names.push_back(c.Name());
    return names;
  }
  void Open() {
    window.Show();
    w.world.Step(kFrame);
  }
  void Close() {
    window.Hide();
    w.world.Step(kFrame);
  }

  CharacterWorld w;
  engine::Obj window;
  engine::Ref<Database> db;
};

TEST_F(BagWindow, NoPurchasesOpensEmpty) {
  Build({});
  Open();
  EXPECT_TRUE(Cards().empty());
  EXPECT_EQ(PlayerSet::MyBag.Get(), &TheBag());
}

TEST_F(BagWindow, EachPurchaseIsOneCardWithItsPicture) {
  // Item 3 is listed twice on purpose: repeated purchases are not merged, and the list's order is
  // kept.
  Build({"3", "3", "13"});
  Open();
  EXPECT_EQ(CardNames(), (std::vector<std::string>{"3", "3", "13"}));
  for (const engine::Obj& card : Cards()) {
    const int item = std::stoi(card.Name());
    EXPECT_EQ(card.Require<Lay>()._product_image->sprite, TheBag().ProductsImages.at(item));
    EXPECT_EQ(card.LocalScale().x, 1.0f);
  }
}

TEST_F(BagWindow, OpeningAgainShowsEachPurchaseOnce) {
  Build({"0", "9"});
  Open();
  Close();
  EXPECT_TRUE(Cards().empty());
  Open();
  EXPECT_EQ(CardNames(), (std::vector<std::string>{"0", "9"}));
  // The bag's own list must be emptied as well; if the first showing's entries stayed, it would
  // hold 4.
  EXPECT_EQ(TheBag().Items.size(), 2u);
}

TEST_F(BagWindow, ClosingRemovesEveryCardEvenWhenTheProfileChangedMeanwhile) {
  // The working copy is dropped whenever the connection flag is off, and it
  // may come back with other purchases: no card of the last showing stays.
  for (std::vector<std::string> at_close : {std::vector<std::string>{}, std::vector<std::string>{"0"}}) {
    SCOPED_TRACE(at_close.size());
    Build({"0", "9", "13"});
    Open();
    db->UpdateInfo->Purchases = at_close;
    Close();
    EXPECT_TRUE(Cards().empty());
    db->UpdateInfo->Purchases = {"0", "9", "13"};
    Open();
    EXPECT_EQ(CardNames(), (std::vector<std::string>{"0", "9", "13"}));
    Close();
    // The next pass calls Build again, so this pass's window and database are removed first, and
    // the frame lets the removal take effect.
    window.Destroy();
    db->Object().Destroy();
    w.world.Step(kFrame);
  }
}

TEST_F(BagWindow, PurchasesThatNameNoPictureAreSkippedWithALogLine) {
  // Five entries fail: "abc" and the empty text are no numbers, 22 and -1 lie outside the
  // pictures, and 99999999999 does not fit a 32-bit int. Each costs one warning, and the valid 7
  // and 12 keep their order.
  Build({"abc", "7", "", "22", "-1", "99999999999", "12"});
  Open();
  EXPECT_EQ(CardNames(), (std::vector<std::string>{"7", "12"}));
  EXPECT_EQ(test_support::Logged(w.world).CountLevel(engine::LogLevel::Warning), 5u);
  EXPECT_TRUE(test_support::Logged(w.world).ContainsPart("\"abc\""));
}

TEST_F(BagWindow, TappingACardPutsItsItemOn) {
  Build({"9", "3"});
  Open();
  w.world.Step(kFrame);  // the cards take their place in the grid
  engine::Obj boat_card = Cards().at(1);
  w.world.GetInput().Tap(boat_card);
  w.world.Step(kFrame);
  // The shown part and the saved value are numbered differently: item 3 shows boat object 6 but is
  // saved as 3.
  EXPECT_EQ(ShownIndices(w.full->Boats), std::vector<int>{6});
  EXPECT_EQ(w.Settings().GetInt("boat"), 3);

  w.world.GetInput().Tap(Cards().at(0));
  w.world.Step(kFrame);
  EXPECT_EQ(ShownIndices(w.full->body->HeadCloth_), std::vector<int>{1});
  EXPECT_EQ(w.Settings().GetInt("HeadCloth"), 1);
}

TEST_F(BagWindow, ACardWhoseNameIsNoNumberDoesNothing) {
  Build({"9"});
  Open();
  engine::Obj card = Cards().at(0);
  card.SetName("nine");
  // The handler is called directly, without a tap. Under its own name the card would set
  // HeadCloth, so the missing key shows that nothing was put on.
  card.Require<Lay>().Laied();
  EXPECT_FALSE(w.Settings().HasKey("HeadCloth"));
}

}  // namespace
}  // namespace appearance_test
