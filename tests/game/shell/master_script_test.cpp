/*
 * Checks the start-up scene, in which the controller picks a tip and a heading for the device
 * language, then moves on to SampleScene after a random wait. StartScene builds the objects and
 * fills in the controller's lists. The language and the seed belong to the world and must be set
 * before the scene is built, so the tests that vary them create a world for each case. Stored
 * settings are likewise written first.
 */
#include "game/shell/master_script.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/shell/FixGUITextCS.h"
#include "tests/support/log_recorder.h"
#include "tests/support/shell_fixture.h"

namespace {

const std::vector<std::string> kArabicTips = {"\u0646\u0635\u064a\u062d\u0629 0", "\u0646\u0635\u064a\u062d\u0629 1",
                                              "\u0646\u0635\u064a\u062d\u0629 2", "\u0646\u0635\u064a\u062d\u0629 3",
                                              "\u0646\u0635\u064a\u062d\u0629 4"};
// Both tip lists have five entries, so a valid index runs from 0 to 4 in either language.
const std::vector<std::string> kEnglishTips = {"Tip 0", "Tip 1", "Tip 2", "Tip 3", "Tip 4"};
const std::vector<std::string> kHeadings = {"Did you know?", "\u0647\u0644 \u062a\u0639\u0644\u0645\u061f"};

// The start-up scene in `world`: the controller, the tip label and the heading.
struct StartScene {
  explicit StartScene(engine::World& world) {
    // The controller loads this scene by name, so it has to be registered first. "sample-thing"
    // exists only there, and finding it shows that the load took place.
    world.GetScenes().Register("SampleScene", [](engine::World& w) { w.CreateObject("sample-thing"); });
    // The guard lives until the constructor returns, so the whole scene is built within it. Some
    // tests look at the controller's effects straight after that, without stepping a frame.
    engine::World::Construction building(world);
    words = world.CreateObject("Words");
    tip = words.AddComponent<FixGUITextCS>();
    heading = world.CreateObject("DoYouKnow").AddComponent<FixGUITextCS>();
    controller = world.CreateObject("Master").AddComponent<master_script>([&](master_script& m) {
      m.Words = words;
      m.do_u_know = heading;
      m.stanse_ar = kArabicTips;
      m.stanse_en = kEnglishTips;
      m.do_you_know = kHeadings;
    });
  }
  engine::Obj words;
  engine::Ref<FixGUITextCS> tip, heading;
  engine::Ref<master_script> controller;
};

// A fixed seed for each world makes its random tip and wait repeatable from run to run.
engine::WorldOptions SeededOptions(std::uint64_t seed) {
  engine::WorldOptions options;
  options.seed = seed;
  return options;
}

class StartUp : public test_support::ShellTest {};

}  // namespace

TEST_F(StartUp, TheDeviceLanguageChoosesTheTips) {
  struct Case {
    const char* device;
    int language;
    const std::vector<std::string>* tips;
    std::size_t heading;
    bool logs_default;
  };
  // French, which has no list of its own, gets the English tips and logs the default, and English
  // itself logs it too. Arabic is language 1 with heading 1.
  const std::vector<Case> cases = {
      {"French", 0, &kEnglishTips, 0, true},
      {"English", 0, &kEnglishTips, 0, true},
      {"Arabic", 1, &kArabicTips, 1, false},
  };
  for (const auto& c : cases) {
    engine::World w;
    w.GetDevice().system_language = c.device;
    StartScene scene(w);
    w.Step(test_support::kFrame);
    EXPECT_EQ(scene.controller->Language, c.language) << c.device;
    // The tip is random, so its text is compared with the list entry at the index the controller
    // says it picked.
    EXPECT_EQ(scene.tip->text, c.tips->at(scene.controller->Member())) << c.device;
    EXPECT_EQ(scene.heading->text, kHeadings.at(c.heading)) << c.device;
    EXPECT_EQ(test_support::Logged(w).Contains("Defult lang"), c.logs_default) << c.device;
    EXPECT_TRUE(test_support::Logged(w).Contains("First Run")) << c.device;
  }
}

TEST_F(StartUp, FirstStartClearsTheLanguageChange) {
  // With no "first_time" stored this counts as a first start, which resets the 5 to 0. It happens
  // while the scene is built, before any frame.
  world.GetSettings().SetInt("Change_Lang", 5);
  StartScene scene(world);
  EXPECT_TRUE(scene.controller->first_time_open_the_game);
  EXPECT_EQ(world.GetSettings().GetInt("Change_Lang", -1), 0);
  EXPECT_FALSE(test_support::Logged(world).ContainsPart("language is"));
}

TEST_F(StartUp, ALaterStartLogsTheStoredLanguage) {
  // A stored 1 marks a later start, so the 5 in "Change_Lang" is left alone and the language is
  // logged instead.
  world.GetSettings().SetInt("first_time", 1);
  world.GetSettings().SetInt("Language", 1);
  world.GetSettings().SetInt("Change_Lang", 5);
  StartScene scene(world);
  EXPECT_FALSE(scene.controller->first_time_open_the_game);
  EXPECT_TRUE(test_support::Logged(world).Contains("language is 1"));
  EXPECT_EQ(world.GetSettings().GetInt("Change_Lang"), 5);
}

TEST_F(StartUp, TheTipIsAnyOfTheList) {
  std::set<int> seen;
  // Sixty seeds are tried so that every one of the five tips turns up; a range one short at either
  // end would leave `seen` with fewer.
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    engine::World w(SeededOptions(seed));
    StartScene scene(w);
    w.Step(test_support::kFrame);
    const int member = scene.controller->Member();
    ASSERT_GE(member, 0);
    ASSERT_LT(member, 5);
    seen.insert(member);
  }
  EXPECT_EQ(seen.size(), 5u);
}

TEST_F(StartUp, SampleSceneFollowsAfterFourToSixSecondsAndTheControllerSurvives) {
  std::set<long> waits;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    engine::World w(SeededOptions(seed));
    StartScene scene(w);
    engine::Obj master = scene.controller->Object();
    w.Run(3.9);
    ASSERT_FALSE(w.Find("sample-thing")) << "seed " << seed;
    // 3.9 + 3.5 = 7.4 s leaves room for the longest wait of 6 s and a few frames on top.
    ASSERT_TRUE(w.RunUntil([&] { return static_cast<bool>(w.Find("sample-thing")); }, 3.5)) << "seed " << seed;
    EXPECT_EQ(w.GetScenes().ActiveName(), "SampleScene");
    // The wait began on the first frame and is a whole number of seconds.
    const double waited = w.GetTime().time - test_support::kFrame;
    // Time moves in whole frames, so the load may be seen slightly off the exact second; the
    // tolerance allows one and a half frames.
    EXPECT_NEAR(waited, std::round(waited), 1.5 * test_support::kFrame) << "seed " << seed;
    waits.insert(std::lround(waited));
    EXPECT_TRUE(master) << "seed " << seed;
    EXPECT_TRUE(scene.controller) << "seed " << seed;
    EXPECT_FALSE(scene.words) << "seed " << seed;  // the rest of the first scene is gone
    w.Run(0.5);
    EXPECT_TRUE(master) << "seed " << seed;
  }
  for (long s : waits) {
    EXPECT_GE(s, 4);
    EXPECT_LE(s, 6);
  }
  // At least two different waits must occur among the twelve seeds, which rules out a constant
  // delay that happens to lie in the range.
  EXPECT_GT(waits.size(), 1u);
}
