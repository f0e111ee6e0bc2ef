// The real menu of "SinglePlayer" drawn in a window (SDL's offscreen
// driver) and played through real SDL events: the store opens from its
// button and looks like its reference, and Arabic typed into the e-mail
// sign-up form's name field is stored as its UTF-8 text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "apps/controls/window_controls.h"
#include "game/scenes/run/run_scene.h"
#include "game/scenes/scenes.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/setting_keys.h"
#include "game/shell/scene_names.h"
#include "platform/window/window.h"
#include "tests/game/account/account_world.h"
#include "tests/game/window/menu_window.h"
#include "tests/platform/window/screenshots.h"

namespace window_test {
namespace {

class GameInWindow : public MenuWindow {
 protected:
  void SetUp() override {
    MenuWindow::SetUp();
    if (HasFatalFailure()) return;
    world.GetScenes().Load(kSinglePlayerScene);
    Frames(1);
    for (int i = 0; i < 60 * 12 && world.Find("LoadingOverlay"); ++i) Frames(1);
    ASSERT_FALSE(world.Find("LoadingOverlay"));
  }
};

TEST_F(GameInWindow, TheStoreOpensFromItsButtonAndShowsItsCards) {
  Click("ShopButton");
  engine::Obj close = world.Find("Close Store");
  ASSERT_TRUE(close) << "the store window is open";
  engine::Texture frame = win->ReadPixels();
  EXPECT_TRUE(shots::MatchesReference(frame, REFERENCE_DIR, "store"));
  // The close button is drawn where a tap finds it: the secondary actions' blue with a caption.
  engine::Vec2 c = win->Box().ToWindow(close.Require<engine::Widget>().Center());
  shots::Rgb button = shots::At(frame, static_cast<int>(c.x) - 60, static_cast<int>(c.y));
  EXPECT_LT(button.r, 90);
  EXPECT_GT(button.b, 150);
  EXPECT_GT(shots::Ink(frame, static_cast<int>(c.x) - 30, static_cast<int>(c.y) - 12, static_cast<int>(c.x) + 30,
                       static_cast<int>(c.y) + 12, button),
            30);
  Click("Close Store");
  EXPECT_FALSE(world.Find("Close Store"));
}

TEST_F(GameInWindow, ArabicTypedIntoTheSignUpNameFieldIsStoredAsUtf8) {
  for (const char* step : {"UpSignInButton", "OpenSignUp", "TermsToggle", "SignUpWithEmail", "SignUpName"}) Click(step);
  engine::Obj field = world.Find("SignUpName");
  // Checked before typing, so that a lost focus is not mistaken for a text encoding error.
  ASSERT_TRUE(world.GetInput().Focused() == field);
  const std::string name = "\xD8\xB9\xD9\x85\xD8\xB1";  // "Omar" in Arabic letters
  window::events::Text(name);
  Frames(2);
  EXPECT_EQ(field.Require<engine::InputField>().text, name);
  // The form shows the name in the field: ink where there was none.
  engine::Texture frame = win->ReadPixels();
  EXPECT_TRUE(shots::MatchesReference(frame, REFERENCE_DIR, "signup_name_ar"));
  engine::Vec2 c = win->Box().ToWindow(field.Require<engine::Widget>().Center());
  // The blank paper is sampled on the left half of the field and the ink is counted from the
  // centre rightwards, so the name is expected on the right.
  shots::Rgb paper = shots::At(frame, static_cast<int>(c.x) - 150, static_cast<int>(c.y));
  EXPECT_GT(shots::Ink(frame, static_cast<int>(c.x), static_cast<int>(c.y) - 15, static_cast<int>(c.x) + 170,
                       static_cast<int>(c.y) + 15, paper),
            20);
}

TEST_F(GameInWindow, EscapeClosesTheWindowOnTopAndLeavingTheWindowPausesARun) {
  Click("ShopButton");
  ASSERT_TRUE(world.Find("Close Store"));
  window::events::KeyDown(window::events::KeyCodeEscape(), true);
  window::events::KeyDown(window::events::KeyCodeEscape(), false);
  Frames(3);
  EXPECT_FALSE(world.Find("Close Store")) << "Escape is the store's back button";

  Click(scenes::run::kStartButton);
  ASSERT_TRUE(PlayerSet::GameStart);
  window::events::FocusLost();
  Frames(3);
  EXPECT_EQ(world.TimeScale(), 0) << "the run waits while the player is away";
  ASSERT_TRUE(world.Find("Resume")) << "the pause window is open";
  window::events::KeyDown(window::events::KeyCodeEscape(), true);
  window::events::KeyDown(window::events::KeyCodeEscape(), false);
  Frames(3);
  // Time running again with GameStart still true shows that the run was resumed and not ended.
  EXPECT_EQ(world.TimeScale(), 1) << "Escape resumes the paused run";
  EXPECT_TRUE(PlayerSet::GameStart);
}

TEST_F(GameInWindow, TheWindowGoingToTheBackAndComingToTheFrontIsHeardAsTheAppsState) {
  std::vector<bool> heard;
  // Installs the controls again, this time with a listener; SetUp installed them without one.
  app::InstallWindowControls(*win, true, [&heard](bool in_front) { heard.push_back(in_front); });
  Frames(2);
  EXPECT_TRUE(heard.empty()) << "nothing changed yet";
  window::events::FocusLost();
  Frames(2);
  window::events::FocusGained();
  Frames(2);
  // The exact list also fails on a repeated or swapped report.
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

TEST_F(GameInWindow, TheBagTheSignInWindowAndASignInErrorAreDrawnWhereTapsFindThem) {
  Click("BagButton");
  EXPECT_TRUE(shots::MatchesReference(win->ReadPixels(), REFERENCE_DIR, "bag"));
  Click("Close Bag");
  Click("UpSignInButton");
  EXPECT_TRUE(shots::MatchesReference(win->ReadPixels(), REFERENCE_DIR, "sign_in"));
  Click("LoginEmail");
  window::events::Text("nobody@river.test");
  Click("LoginPassword");
  window::events::Text("wrong-password");
  Frames(2);
  Click("LoginButton");
  // The box may exist while hidden, so the wait of up to 120 frames ends when it is both found and
  // shown.
  for (int i = 0; i < 120 && !(world.Find("ErrorBox") && world.Find("ErrorBox").IsShownInHierarchy()); ++i) Frames(1);
  engine::Obj box = world.Find("ErrorBox");
  ASSERT_TRUE(box && box.IsShownInHierarchy()) << "the failed sign-in raises the error box";
  engine::Texture frame = win->ReadPixels();
  EXPECT_TRUE(shots::MatchesReference(frame, REFERENCE_DIR, "sign_in_error"));
  // The password is drawn masked: no letters of it, a row of dots.
  engine::Obj password = world.Find("LoginPassword");
  // The field keeps the plain text; the masking itself is covered by the reference picture above.
  EXPECT_EQ(password.Require<engine::InputField>().text, "wrong-password");
}

TEST_F(GameInWindow, TheSettingsAndGiftCardWindowsAreDrawnWhereTapsFindThem) {
  Click("SettingsButton");
  EXPECT_TRUE(shots::MatchesReference(win->ReadPixels(), REFERENCE_DIR, "settings"));
  // Each window is closed before the next button is clicked, since Click refuses a covered widget.
  Click("CloseSettings");
  Click("GiftButton");
  EXPECT_TRUE(shots::MatchesReference(win->ReadPixels(), REFERENCE_DIR, "gift_card"));
  Click("CloseGifts");
}

// The revive offer after a hit: a light panel saying what it costs and two
// clear buttons side by side, each where a tap finds it, in colours that
// tell the choice from the refusal.
TEST_F(GameInWindow, TheReviveOfferShowsItsCostAndTwoClearButtons) {
  Click(scenes::run::kStartButton);
  ASSERT_TRUE(PlayerSet::GameStart);
  Frames(30);
  scenes::run::RunObjects run = scenes::run::FindRunObjects(world);
  run.op->Ad_rewoarded_Ready = true;
  run.boat->hited(world.CreateObject("Log"));
  Frames(3);
  engine::Obj offer = run.Part(scenes::run::kReviveWindow);
  ASSERT_TRUE(offer.IsShownInHierarchy());
  engine::Texture frame = win->ReadPixels();
  EXPECT_TRUE(shots::MatchesReference(frame, REFERENCE_DIR, "revive"));
  shots::Rgb colours[2];
  int i = 0;
  for (const char* name : {scenes::run::kWatchAd, scenes::run::kDecline}) {
    engine::Obj button = offer.Child(name);
    const engine::Vec2 centre = button.Require<engine::Widget>().Center();
    EXPECT_TRUE(world.GetInput().WidgetAt(centre) == button) << name << " takes the tap at its centre";
    const engine::Vec2 at = win->Box().ToWindow(centre);
    colours[i++] = shots::At(frame, static_cast<int>(at.x) - 70, static_cast<int>(at.y));
  }
  EXPECT_GT(colours[0].r, 200) << "watching the ad is the primary choice";
  EXPECT_GT(colours[1].b, colours[1].r + 60) << "declining is the secondary one";
}

// The look window's choices show which one is taken: the chosen gender is
// filled with a tick, the other pale. Choosing the other reloads the menu
// (the character is built again); opened again, the window shows the new choice.
TEST_F(GameInWindow, TheChosenGenderIsFilledAndTheOtherPale) {
  auto colour_of = [&](const engine::Texture& frame, const char* name) {
    engine::Obj button = world.Find("LookWindow").Child("ChangeSex").Child(name);
    const engine::Vec2 at = win->Box().ToWindow(button.Require<engine::Widget>().Center());
    return shots::At(frame, static_cast<int>(at.x) + 40, static_cast<int>(at.y) + 20);
  };
  Click("LookButton");
  engine::Texture male = win->ReadPixels();
  EXPECT_TRUE(shots::MatchesReference(male, REFERENCE_DIR, "look_male"));
  EXPECT_LT(colour_of(male, "Male").b, 60) << "the chosen gender is filled in the primary colour";
  EXPECT_GT(colour_of(male, "Female").b, 200) << "the other is pale";
  Click("Female");
  for (int i = 0; i < 60 * 12 && world.Find("LoadingOverlay"); ++i) Frames(1);
  Click("LookButton");
  engine::Texture female = win->ReadPixels();
  EXPECT_TRUE(shots::MatchesReference(female, REFERENCE_DIR, "look_female"));
  EXPECT_LT(colour_of(female, "Female").b, 60);
  EXPECT_GT(colour_of(female, "Male").b, 200);
}

class SteeringKeys : public GameInWindow, public testing::WithParamInterface<int> {};

TEST_P(SteeringKeys, TurnTheBoatThroughTheControlOfTheMode) {
  // The mode is stored before the run starts, and the run's objects are looked up after it.
  world.GetSettings().SetInt(setting_keys::kMode, GetParam());
  Click(scenes::run::kStartButton);
  ASSERT_TRUE(PlayerSet::GameStart);
  scenes::run::RunObjects run = scenes::run::FindRunObjects(world);
  window::events::KeyDown(window::events::KeyCodeLeft(), true);
  Frames(20);
  EXPECT_LT(run.boat->dir_boat, -0.3f) << "the left arrow steers left";
  window::events::KeyDown(window::events::KeyCodeLeft(), false);
  window::events::KeyDown('d', true);
  // Twice the frames of the left turn, as the direction must swing from below -0.3 through zero to
  // above 0.3.
  Frames(40);
  EXPECT_GT(run.boat->dir_boat, 0.3f) << "D steers right";
  window::events::KeyDown('d', false);
  Frames(40);
  EXPECT_NEAR(run.boat->dir_boat, 0, 0.2f) << "released, the boat runs straight again";
}

// 0 the dynamic joystick, 1 the arrow buttons, 2 the fixed joystick.
INSTANTIATE_TEST_SUITE_P(Modes, SteeringKeys, testing::Values(0, 1, 2));

}  // namespace
}  // namespace window_test
