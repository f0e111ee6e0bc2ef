// The store: a purchase settled against a freshly loaded profile.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/appearance/Product_Item.h"
#include "game/appearance/ShopScript.h"
#include "game/scenes/store/store_catalog.h"
#include "tests/game/appearance/store_world.h"
#include "tests/support/log_recorder.h"

namespace appearance_test {
namespace {

using Store = StaticsReset;

// Runs purchases through the menu scene against an in-memory document store that holds the
// player's profile. Buy keeps the product text in JsonBuy and loads the profile; once the read
// completes, the price is either taken and written back or refused with an error. These steps
// spread over several frames, so a test puts the profile in place first, buys, and then lets
// frames run before it checks the result. Other tests cover the buttons of owned items, the owned
// flags and the page tabs.
struct PriceCase {
  const char* name;
  int fish, diamonds;          // the player's
  int price_fish, price_dia;   // the product's
  bool sells;
};

class StorePrices : public StaticsReset, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(StorePrices, APurchaseIsPaidOnlyWhenBothCurrenciesCoverIt) {
  const PriceCase& c = GetParam();
  StoreWorld w;
  w.store->Put(kPlayerPath, Profile(c.fish, c.diamonds));
  const std::string product = ProductOf("12", c.price_fish, c.price_dia);

  w.Op().Buy(product);
  w.Settle();

  const User stored = w.Stored();
  // ShowError is up while the load runs and must be down again after a sale and after a refusal
  // alike.
  EXPECT_FALSE(w.Db().ShowError);
  if (c.sells) {
    // Both prices are taken in one purchase: in the Richer case 1000 fish and 9 diamonds become
    // 700 and 7.
    EXPECT_EQ(stored.Fish, c.fish - c.price_fish);
    EXPECT_EQ(stored.Diamond, c.diamonds - c.price_dia);
    EXPECT_EQ(stored.Purchases, std::vector<std::string>{"12"});
    EXPECT_TRUE(w.Op().Purchases.at(12));
    EXPECT_EQ(w.Op().JsonBuy, "");
    EXPECT_TRUE(test_support::Logged(w.world).Contains("Buy Is Don!"));
    EXPECT_FALSE(w.scene.errors->Active());
  } else {
    // The profile put in place by the test does not count as a write. With one fish missing, the 9
    // diamonds must stay untouched too, although they would cover their part of the price.
    EXPECT_EQ(w.store->Writes(), 0);
    EXPECT_EQ(stored.Fish, c.fish);
    EXPECT_EQ(stored.Diamond, c.diamonds);
    EXPECT_TRUE(stored.Purchases.empty());
    EXPECT_FALSE(w.Op().Purchases.at(12));
    EXPECT_EQ(w.Op().JsonBuy, product);  // the product text stays
    EXPECT_EQ(w.scene.errors->err, "ForDNot");
    EXPECT_TRUE(w.scene.error_box.IsShown());
    EXPECT_FALSE(test_support::Logged(w.world).Contains("Buy Is Don!"));
  }
}

// The rows sit on the edges of the comparison: exactly 300 fish is enough, 299 is not, and a
// shortage in either currency alone refuses the sale.
INSTANTIATE_TEST_SUITE_P(
    Cases, StorePrices,
    ::testing::Values(PriceCase{"ExactPriceLeavesZero", 300, 2, 300, 2, true},
                      PriceCase{"Richer", 1000, 9, 300, 2, true},
                      PriceCase{"FreeWithNothing", 0, 0, 0, 0, true},
                      PriceCase{"OneFishShort", 299, 9, 300, 2, false},
                      PriceCase{"OneDiamondShort", 1000, 1, 300, 2, false},
                      PriceCase{"BothShort", 0, 0, 1, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Store, TheWaitIndicatorCoversTheLoadAndTheWindowComesBackWithTheItemDisabled) {
  StoreWorld w;
  w.store->Put(kPlayerPath, Profile(250, 5));
  // As for a player, the taps reach the store once the menu's loading overlay has gone.
  ASSERT_TRUE(w.world.RunUntil([&] { return !w.world.Find("LoadingOverlay"); }, 2));
  w.Op().ShowStore();
  w.world.Step(kFrame);
  // The rosaries' button on the clothes page carries the catalog's price.
  const auto& catalog = scenes::StoreCatalog();
  // Looked up by item number, so the sums below follow the catalog when its price changes.
  const auto rosaries = std::find_if(catalog.begin(), catalog.end(), [](const auto& e) { return e.item == 11; });
  ASSERT_NE(rosaries, catalog.end());
  ASSERT_EQ(rosaries->page, 1);
  // With a price of zero, the check of the remaining fish could not tell a paid purchase from an
  // unpaid one.
  ASSERT_GT(rosaries->fish, 0);
  w.world.GetInput().Tap(w.window.Child("Tabs").Child("Tab Clothes"));
  w.world.Step(kFrame);
  engine::Obj buy = w.BuyButton(11);
  ASSERT_TRUE(buy.IsShownInHierarchy());
  ASSERT_TRUE(buy.GetComponent<engine::Button>()->interactable);

  // Holding the read freezes the purchase halfway, so the wait indicator can be observed.
  w.store->SetHold(true);
  w.world.GetInput().Tap(buy);
  w.world.Step(kFrame);
  EXPECT_TRUE(w.Op().Wait.IsShown());
  EXPECT_TRUE(w.Db().ShowError);
  // Holding ends before the release, so the write and the read that follow the purchase are not
  // held in turn.
  w.store->SetHold(false);
  w.store->ReleaseHeld();
  w.world.Step(kFrame);  // the read's completion settles the purchase
  EXPECT_FALSE(w.Op().Wait.IsShown());
  w.world.Step(kFrame);  // the window is shown again
  EXPECT_TRUE(w.window.IsShown());
  EXPECT_FALSE(buy.GetComponent<engine::Button>()->interactable);
  w.Settle();
  EXPECT_EQ(w.Stored().Fish, 250 - rosaries->fish);
  EXPECT_EQ(w.Stored().Diamond, 5 - rosaries->diamonds);
  EXPECT_EQ(w.Stored().Purchases, std::vector<std::string>{"11"});
}

TEST_F(Store, LaterLoadsNeitherHideNorShowTheWindow) {
  StoreWorld w;
  w.store->Put(kPlayerPath, Profile(500, 5));
  w.Op().ShowStore();
  w.Op().Buy(ProductOf("9", 100, 0));
  w.Settle();
  // The purchase must be finished first, because settling it brings the window back by itself.
  ASSERT_EQ(w.Stored().Purchases, std::vector<std::string>{"9"});
  // Both states are needed: an unwanted show is noticed only from hidden, an unwanted hide only
  // from shown.
  for (bool shown : {false, true}) {
    w.window.SetShown(shown);
    w.Db().LoadData();
    w.Settle();
    EXPECT_EQ(w.window.IsShown(), shown);
  }
}

TEST_F(Store, ASignedOutPlayerIsToldToSignInAndNothingLoads) {
  StoreWorld w;
  // The auth service still has its user, so the refusal follows this flag alone.
  SignInInfo::IsPlayerSignIn = false;
  w.store->Put(kPlayerPath, Profile(500, 5));

  w.Op().Buy(ProductOf("9", 100, 0));
  w.Settle();

  EXPECT_EQ(w.scene.errors->err, "ShouldSignIn");
  EXPECT_EQ(w.store->Reads(), 0);
  EXPECT_FALSE(w.Db().ShowError);
  EXPECT_EQ(w.Op().JsonBuy, "");
  EXPECT_FALSE(w.Op().Wait.IsShown());
}

TEST_F(Store, OwnedItemsOfTheProfileDisableTheirButtons) {
  StoreWorld w;
  // Purchases are item numbers kept as text. Item 0 is not among them and serves as the
  // counterexample below.
  w.store->Put(kPlayerPath, Profile(0, 0, {"3", "18"}));
  w.Db().LoadData();
  w.Settle();
  w.Op().ShowStore();
  w.world.Step(kFrame);
  EXPECT_FALSE(w.BuyButton(3).GetComponent<engine::Button>()->interactable);
  EXPECT_FALSE(w.BuyButton(18).GetComponent<engine::Button>()->interactable);
  EXPECT_TRUE(w.BuyButton(0).GetComponent<engine::Button>()->interactable);
}

TEST_F(Store, ABrokenProductTextPaysNothingAndStaysPending) {
  // The first text is not JSON. The second parses, but its ID is not a number, and its zero price
  // rules out a lack of funds as the reason.
  for (const char* text : {"{not json", "{\"ID\":\"x9\",\"Fish\":0,\"Dimound\":0}"}) {
    StoreWorld w;
    w.store->Put(kPlayerPath, Profile(500, 5));
    w.Op().Buy(text);
    w.world.Step(kFrame);
    w.world.Step(kFrame);
    EXPECT_EQ(w.store->Writes(), 0) << text;
    EXPECT_EQ(w.Op().JsonBuy, text);
    EXPECT_TRUE(w.Db().ShowError);
    // The profile did arrive, so it is the product text that stopped the purchase.
    EXPECT_EQ(w.Db().UpdateInfo->Fish, 500);
  }
}

TEST_F(Store, OwnedFlagsOutsideTheListAreIgnored) {
  StoreWorld w;
  const std::size_t flags = w.Op().Purchases.size();
  // One below the list, the first index past its end, and a number so large that growing the list
  // to fit would show in its size.
  for (int n : {-1, static_cast<int>(flags), 2000000000}) w.Op().BuyIsDone(n);
  EXPECT_EQ(w.Op().Purchases.size(), flags);
  w.Op().BuyIsDone(5);
  EXPECT_TRUE(w.Op().Purchases.at(5));
  EXPECT_TRUE(test_support::Logged(w.world).Contains("Set Product ID: 5 To True"));
}

TEST_F(Store, PageTabsWhitenTheChosenTab) {
  StoreWorld w;
  ShopScript& shop = *w.window.Child("Tabs").GetComponent<ShopScript>();
  const engine::Color white{255, 255, 255, 255}, grey{0.349f, 0.349f, 0.349f, 1};
  shop.SetPage(0);
  // The buttons are in the reverse order of the first two pages: page 0 whitens Buttons[1] and
  // page 1 whitens Buttons[0]. Page 2 has no button of its own here and whitens the same one as
  // page 1.
  EXPECT_EQ(shop.Buttons[1]->color, white);
  EXPECT_EQ(shop.Buttons[0]->color, grey);
  shop.SetPage(1);
  EXPECT_EQ(shop.Buttons[0]->color, white);
  EXPECT_EQ(shop.Buttons[1]->color, grey);
  shop.SetPage(2);
  EXPECT_EQ(shop.Page, 2);
  EXPECT_EQ(shop.Buttons[0]->color, white);
  EXPECT_EQ(shop.Buttons[1]->color, grey);
}

}  // namespace
}  // namespace appearance_test
