// Dressing the character through the store's own widgets in a window (SDL's
// offscreen driver, real clicks): a boat, a head cloth, rosaries and glasses
// are bought and worn, each card says so at once, the menu's frame shows
// the dressed rider, and a restart on the same data folder brings the same
// look back. The title screen shows the rider of each gender.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "apps/controls/window_controls.h"
#include "game/scenes/scenes.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "game/shell/records.h"
#include "game/shell/scene_names.h"
#include "game/shell/setting_keys.h"
#include "platform/engine/engine.h"
#include "platform/json/json.h"
#include "platform/window/window.h"
#include "tests/platform/window/screenshots.h"
#include "tests/support/fakes/fake_auth_service.h"
#include "tests/support/fakes/fake_document_store.h"
#include "tests/support/temp_folder.h"

namespace window_test {
namespace {

constexpr double kFrame = 1.0 / 60;
constexpr const char* kPlayer = "player-dress";

std::string RichProfile() {
  User user;
  user.ID = kPlayer;
  user.Name = "River";
  user.uID = "1000000002";
  user.IsThereAvatar = true;
  user.Gender = u'M';
  user.Level = 1;
  user.Fish = 100000;
  user.Diamond = 1000;
  return json::Write(user);
}

class Dressing : public testing::Test {
 protected:
  Dressing() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    PlayerSet::Reset();
    SignInInfo::Reset();
    store->Put(std::string("User/") + kPlayer, RichProfile());
    cloud::AuthUser player;
    player.uid = kPlayer;
    auth->SetCurrentUser(player);
  }
  ~Dressing() override {
    world.reset();
    PlayerSet::Reset();
    SignInInfo::Reset();
  }

  // A game on the data folder, signed in, its menu loaded in the window.
  void StartGame() {
    world.reset();
    SignInInfo::Reset();
    SignInInfo::IsPlayerSignIn = true;
    SignInInfo::PlayerID = kPlayer;
    world = std::make_unique<engine::World>(engine::WorldOptions{1, data.path()});
    world->GetServices().Provide<cloud::DocumentStore>(store);
    world->GetServices().Provide<cloud::AuthService>(auth);
    ASSERT_NO_FATAL_FAILURE(ShowInWindow());
    app::InstallWindowControls(*win, true);
    scenes::RegisterAll(*world);
    world->GetScenes().Load(kSinglePlayerScene);
    Frames(1);
    for (int i = 0; i < 60 * 12 && (world->Find("LoadingOverlay") || !Loaded()); ++i) Frames(1);
    ASSERT_FALSE(world->Find("LoadingOverlay"));
    ASSERT_TRUE(Loaded()) << "the profile is read";
  }
  // The window (opened the first time) draws the world from now on.
  void ShowInWindow() {
    if (!win) {
      window::WindowOptions options;
      options.paced = false;
      std::string error;
      win = window::Window::Open(options, &error);
      ASSERT_TRUE(win) << error;
    }
    win->Attach(*world);
  }
  bool Loaded() const { return SignInInfo::IsDataLoaded; }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world->Step(kFrame);
  }
  // A real click where the widget `o` is on the screen.
  void Click(engine::Obj o, const std::string& what) {
    ASSERT_TRUE(o) << what;
    const engine::Vec2 centre = o.Require<engine::Widget>().Center();
    ASSERT_TRUE(world->GetInput().WidgetAt(centre) == o) << what << " is covered";
    const engine::Vec2 at = win->Box().ToWindow(centre);
    window::events::MouseButton(at.x, at.y, true);
    window::events::MouseButton(at.x, at.y, false);
    Frames(3);
  }
  void Click(const std::string& name) { Click(world->Find(name), name); }
  engine::Obj Card(const std::string& page, int item) {
    return world->Find("Store").Child(page).Child("Buy " + std::to_string(item));
  }
  // Buys `item` from its card and waits for the card to say it is owned.
  void Buy(const std::string& page, int item) {
    engine::Obj card = Card(page, item);
    Click(card, "Buy " + std::to_string(item));
    for (int i = 0; i < 600 && (!world->Find("Store") || Card(page, item).Require<engine::Button>().interactable); ++i)
      Frames(1);
    card = Card(page, item);
    ASSERT_FALSE(card.Require<engine::Button>().interactable) << "item " << item << " is owned";
    EXPECT_TRUE(card.Child("State").IsShown()) << "its card says so";
    EXPECT_FALSE(card.Child("Price").IsShown());
  }
  // Wears `item` from its card in the bag.
  void Wear(int item) {
    Click("BagButton");
    Frames(2);  // the cards are laid out in the frame after they are made
    engine::Obj card = world->Find("Bag").Child("countent").Child(std::to_string(item));
    Click(card, "card " + std::to_string(item));
    EXPECT_TRUE(card.Child("WornEdge").IsShown()) << "the worn card is edged at once";
    Click("Close Bag");
  }
  int Setting(const char* key) { return world->GetSettings().GetInt(key); }

  test_support::TempFolder data;
  std::shared_ptr<test_support::FakeDocumentStore> store = std::make_shared<test_support::FakeDocumentStore>();
  std::shared_ptr<test_support::FakeAuthService> auth = std::make_shared<test_support::FakeAuthService>();
  std::unique_ptr<engine::World> world;
  std::unique_ptr<window::Window> win;
};

TEST_F(Dressing, ABoatAHeadClothRosariesAndGlassesBoughtAndWornShowAndComeBackAfterARestart) {
  StartGame();
  Click("ShopButton");
  Buy("Page Boats", 21);  // the royal boat
  EXPECT_TRUE(shots::MatchesReference(win->ReadPixels(), REFERENCE_DIR, "store_bought"));
  Click("Tab Clothes");
  for (int item : {17, 12, 13}) Buy("Page Clothes", item);  // golden head cloth, amber rosaries, sun glasses
  Click("Close Store");
  for (int item : {21, 17, 12, 13}) Wear(item);
  EXPECT_EQ(Setting(setting_keys::kBoat), 21);
  EXPECT_EQ(Setting(setting_keys::kHeadCloth), 6);
  EXPECT_EQ(Setting(setting_keys::kRosaries), 2);
  EXPECT_EQ(Setting(setting_keys::kGlass), 1);
  Frames(2);
  EXPECT_TRUE(shots::MatchesReference(win->ReadPixels(), REFERENCE_DIR, "dressed"));
  Click("BagButton");
  Frames(2);
  EXPECT_TRUE(shots::MatchesReference(win->ReadPixels(), REFERENCE_DIR, "bag_dressed"));

  // A new game on the same data folder: the same look, the same frame.
  StartGame();
  Frames(2);
  EXPECT_TRUE(shots::MatchesReference(win->ReadPixels(), REFERENCE_DIR, "dressed"));
}

class RiderOfGender : public Dressing, public testing::WithParamInterface<int> {};

TEST_P(RiderOfGender, IdlesInTheBoatOnTheTitleScreen) {
  world = std::make_unique<engine::World>(engine::WorldOptions{1, data.path()});
  world->GetSettings().SetInt(setting_keys::kGender, GetParam());
  SignInInfo::Gender = GetParam();
  ASSERT_NO_FATAL_FAILURE(ShowInWindow());
  scenes::RegisterAll(*world);
  world->GetScenes().Load(kTitleScene);
  Frames(30);
  EXPECT_TRUE(shots::MatchesReference(win->ReadPixels(), REFERENCE_DIR, GetParam() == 1 ? "rider_female" : "rider_male"));
}

INSTANTIATE_TEST_SUITE_P(Genders, RiderOfGender, testing::Values(0, 1));

}  // namespace
}  // namespace window_test
