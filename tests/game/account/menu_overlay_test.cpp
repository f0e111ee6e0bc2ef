// The menu's loading overlay with its tips and icon, and the control-mode
// chooser of the settings window.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

#include "game/account/Database.h"
#include "game/account/loading_screen.h"
#include "game/shell/ChooseGameMode.h"
#include "game/shell/LoadingIcon.h"
#include "tests/game/account/account_world.h"

namespace account_test {
namespace {

// Steps a world to chosen moments and checks whether the loading overlay still covers the menu,
// which error is raised and how often the profile has been read. The store holds its reads back,
// so the profile counts as loaded just when a test sets SignInInfo::IsDataLoaded itself, and each
// attempt to load shows up as one more read. Open has to come after the sign-in state is set. The
// later tests cover the tips, the turning icon and the control-mode chooser, where the number
// stored under "Mode" is compared with the button that is marked.
class OverlayTest : public AccountWorld {
 protected:
  OverlayTest() {
    store->SetHold(true);  // profile reads never answer: each load is one read
    db = HiddenObject("Database").AddComponent<Database>();  // hidden: only the overlay's reloads count
    errors = ErrorBox();
  }
  // The held reads end before the world does (a task never completed keeps
  // its continuations alive).
  ~OverlayTest() override {
    // Holding ends before the release, so that a read started by an answered one is not held in
    // its turn.
    store->SetHold(false);
    store->ReleaseHeld();
  }
  // Opens the overlay (its first frame comes with the next step).
  void Open() {
    overlay = world.CreateObject("LoadingOverlay");
    animator = overlay.AddComponent<engine::Animator>();
    for (int i = 0; i < 7; ++i) {
      english.push_back(world.CreateObject("TipEn" + std::to_string(i), overlay));
      arabic.push_back(world.CreateObject("TipAr" + std::to_string(i), overlay));
    }
    // The references are handed over in the initializer, so they are in place when the overlay's
    // first frame picks a tip and starts its waits.
    screen = overlay.AddComponent<loading_screen>([&](loading_screen& l) {
      l.db = db;
      l.box_error = errors;
      l.English_info = english;
      l.Arabic_info = arabic;
    });
  }
  bool Covering() const { return overlay.IsShown(); }
  // A running total since the world began, which is why the expected numbers in the tests grow and
  // never start again.
  int Reloads() const { return store->Reads(kPlayerPath); }

  engine::Ref<Database> db;
  engine::Ref<ErrorsMasseges> errors;
  engine::Obj overlay;
  engine::Ref<engine::Animator> animator;
  engine::Ref<loading_screen> screen;
  std::vector<engine::Obj> english, arabic;
};

TEST_F(OverlayTest, SignedOutTheOverlayGoesAfterTwoSecondsWithoutAnimationOrError) {
  Open();
  // Each deadline is checked 0.05 s before and after. At 60 frames a second that leaves three
  // frames of play on either side.
  RunTo(1.95);
  EXPECT_TRUE(Covering());
  RunTo(2.05);
  EXPECT_FALSE(Covering());
  EXPECT_FALSE(animator->GetBool("Hide"));
  RunTo(12);
  EXPECT_EQ(Raised(errors), std::nullopt);
  EXPECT_EQ(Reloads(), 0);
}

TEST_F(OverlayTest, AProfileArrivingAtThreeSecondsUncoversTheMenuHalfASecondLater) {
  SignedIn();
  Open();
  RunTo(3.0);
  EXPECT_FALSE(animator->GetBool("Hide"));
  // Set by hand in place of the read that the store is holding.
  SignInInfo::IsDataLoaded = true;
  Frames(1);
  EXPECT_TRUE(animator->GetBool("Hide"));
  // The flag is seen one frame after 3 s and the overlay goes half a second later, at about 3.52
  // s. It must therefore still cover the menu at 3.45 s and be gone at 3.56 s.
  RunTo(3.45);
  EXPECT_TRUE(Covering());
  RunTo(3.56);
  EXPECT_FALSE(Covering());
  RunTo(12);
  EXPECT_EQ(Raised(errors), std::nullopt);
  EXPECT_EQ(Reloads(), 0);  // loaded before the first retry at 5 s
}

TEST_F(OverlayTest, NoProfileRaisesNoNetworkInStartAtEightSecondsAndUncoversHalfASecondLater) {
  SignedIn();
  Open();
  RunTo(7.95);
  EXPECT_EQ(Raised(errors), std::nullopt);
  EXPECT_TRUE(Covering());
  RunTo(8.05);
  EXPECT_EQ(Raised(errors), std::optional<std::string>("NoNetworkInStart"));
  EXPECT_TRUE(animator->GetBool("Hide"));
  RunTo(8.45);
  EXPECT_TRUE(Covering());
  RunTo(8.6);
  EXPECT_FALSE(Covering());
}

TEST_F(OverlayTest, TheProfileIsLoadedAgainEverySecondFromFiveSecondsUntilItArrives) {
  SignedIn();
  Open();
  // Reads are due at 5 s and at each full second after it. By 7.05 s those of 5, 6 and 7 s have
  // been made, which is three, and by 11.05 s there are seven.
  const struct {
    double at;
    int reloads;
  } checks[] = {{4.95, 0}, {5.05, 1}, {6.05, 2}, {7.05, 3}, {8.05, 4}, {9.05, 5}, {11.05, 7}};
  for (const auto& c : checks) {
    RunTo(c.at);
    EXPECT_EQ(Reloads(), c.reloads) << "at " << c.at << " s";
  }
  EXPECT_FALSE(Covering());  // hidden since 8.5 s, and still reloading
  SignInInfo::IsDataLoaded = true;
  RunTo(20);
  // The flag was set just after 11 s, so the read due at 12 s and those after it must not happen.
  EXPECT_EQ(Reloads(), 7);
}

TEST_F(OverlayTest, TheOverlayWaitsInGameTime) {
  Open();
  Frames(1);
  world.SetTimeScale(0);
  // 300 frames would be five seconds at normal speed, well past the two seconds after which a
  // signed-out overlay goes. With the time scale at 0 that wait must not move on.
  Frames(300);
  EXPECT_TRUE(Covering());
}

TEST_F(OverlayTest, OneTipIsShownInTheInterfacesLanguage) {
  for (const char* locale : {"English (en)", "Arabic (ar)"}) {
    world.GetDevice().interface_locale = locale;
    english.clear();
    arabic.clear();
    Open();
    // Both groups get a known state before the first frame. On an English interface six of the
    // seven shown tips must be hidden, on an Arabic one a single hidden tip must be shown. The
    // untouched group then still has the state given here: Arabic tips hidden, English tips shown.
    for (engine::Obj tip : english) tip.Show();
    for (engine::Obj tip : arabic) tip.Hide();
    if (std::string(locale) == "Arabic (ar)") std::swap(english, arabic);  // `english`: the tips of the locale
    Frames(1);
    int shown = 0;
    for (engine::Obj tip : english) shown += tip.IsShown();
    EXPECT_EQ(shown, 1) << locale;
    // The other language's tips stay as they were.
    for (engine::Obj tip : arabic) EXPECT_EQ(tip.IsShown(), std::string(locale) == "Arabic (ar)") << locale;
    // The old overlay goes before the next round builds its own objects under the same names.
    overlay.Destroy();
    Frames(1);
  }
}

TEST(LoadingTips, EveryOneOfTheSevenTipsCanBeDrawn) {
  std::set<int> drawn;
  // Each seed gives a new world that draws one tip in its first frame. Fixed seeds make the
  // outcome the same on every run, and the loop ends early once all seven have turned up.
  for (std::uint64_t seed = 1; seed <= 200 && drawn.size() < 7; ++seed) {
    engine::WorldOptions options;
    options.seed = seed;
    engine::World world(options);
    engine::Obj overlay = world.CreateObject("LoadingOverlay");
    std::vector<engine::Obj> tips;
    for (int i = 0; i < 7; ++i) tips.push_back(world.CreateObject("Tip" + std::to_string(i), overlay));
    overlay.AddComponent<loading_screen>([&](loading_screen& l) { l.English_info = tips; });
    world.Step(kFrame);
    for (int i = 0; i < 7; ++i)
      if (tips[i].IsShown()) drawn.insert(i);
  }
  EXPECT_EQ(drawn, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(LoadingIcon, TurnsMinus120DegreesAboutZPerSecond) {
  engine::World world;
  engine::Obj icon = world.CreateObject("LoadingIcon");
  icon.AddComponent<LoadingIcon>();
  for (int i = 0; i < 30; ++i) world.Step(kFrame);  // half a second
  const engine::Quat expected = engine::Quat::Euler(0, 0, -60);
  const engine::Quat actual = icon.LocalRotation();
  // A quaternion and its negative describe the same rotation, so the absolute value of the dot
  // product is compared with 1 and not the components one by one.
  const float dot = expected.x * actual.x + expected.y * actual.y + expected.z * actual.z + expected.w * actual.w;
  EXPECT_NEAR(std::abs(dot), 1.0f, 1e-4f);
}

// --- the control-mode chooser ---

class ModeChooser : public AccountWorld {
 protected:
  void Open() {
    engine::Obj window = world.CreateObject("SettingsWindow");
    for (int i = 0; i < 3; ++i) animators[i] = world.CreateObject("Mode" + std::to_string(i), window).AddComponent<engine::Animator>();
    chooser = window.AddComponent<ChooseGameMode>([&](ChooseGameMode& c) {
      for (int i = 0; i < 3; ++i) c.buttons[i] = animators[i];
    });
  }
  // The "Set" flags of buttons 0, 1 and 2.
  std::array<bool, 3> Marked() const {
    return {animators[0]->GetBool("Set"), animators[1]->GetBool("Set"), animators[2]->GetBool("Set")};
  }
  std::array<engine::Ref<engine::Animator>, 3> animators;
  engine::Ref<ChooseGameMode> chooser;
};

TEST_F(ModeChooser, AFreshInstallMarksTheDynamicJoystick) {
  Open();
  EXPECT_EQ(chooser->Mode, 0);
  // Reading with -1 as the default shows that 0 was really written to the settings and is not just
  // what a missing key returns.
  EXPECT_EQ(world.GetSettings().GetInt("Mode", -1), 0);
  EXPECT_EQ(Marked(), (std::array<bool, 3>{false, true, false}));
}

TEST_F(ModeChooser, EachModeIsStoredAndMarksItsButton) {
  Open();
  // The mode is not the index of its button: mode 1 marks button 0, mode 0 marks button 1 and mode
  // 2 marks button 2. Going from one to the next also checks that the earlier mark is taken away.
  const struct {
    int mode;
    std::array<bool, 3> marked;
  } cases[] = {{1, {true, false, false}}, {0, {false, true, false}}, {2, {false, false, true}}};
  for (const auto& c : cases) {
    chooser->SetMode(c.mode);
    EXPECT_EQ(world.GetSettings().GetInt("Mode", -1), c.mode);
    EXPECT_EQ(Marked(), c.marked) << c.mode;
  }
}

TEST_F(ModeChooser, AnUnknownModeIsStoredButMarksNothingNew) {
  Open();
  // Gives button 2 a mark first, so the test can see that the unknown mode leaves it in place.
  chooser->SetMode(2);
  chooser->SetMode(5);
  EXPECT_EQ(world.GetSettings().GetInt("Mode", -1), 5);
  EXPECT_EQ(chooser->Mode, 5);
  EXPECT_EQ(Marked(), (std::array<bool, 3>{false, false, true}));
}

TEST_F(ModeChooser, OpeningTheWindowReadsTheStoredModeAgain) {
  world.GetSettings().SetInt("Mode", 2);
  Open();
  EXPECT_EQ(Marked(), (std::array<bool, 3>{false, false, true}));
  // Written past the chooser, whose own Mode is still 2 here. ShowMode has to read the settings
  // again to get 1.
  world.GetSettings().SetInt("Mode", 1);  // changed elsewhere
  chooser->ShowMode();
  EXPECT_EQ(chooser->Mode, 1);
  EXPECT_EQ(Marked(), (std::array<bool, 3>{true, false, false}));
}

}  // namespace
}  // namespace account_test
