// The real game binary drawing in a window on a machine without a display:
// `--screenshot FILE --at SECONDS --exit-after-screenshot` picks SDL's
// offscreen driver itself. The frames of the title screen, the menu in both
// languages and a run at a fixed seed look like their references and show
// what a player must see; a run in the window plays as the headless one.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/media/png_codec.h"
#include "tests/integration/support/process.h"
#include "tests/support/temp_folder.h"
#include "tests/platform/window/screenshots.h"

namespace window_test {
namespace {

using namespace std::chrono_literals;
using shots::Rgb;

// No display at all, no sound device, and no server that answers.
const std::vector<std::pair<std::string, std::string>> kNoDisplay = {
    {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}, {"SDL_AUDIODRIVER", "dummy"},
    {"VORKAN_SERVER", "http://127.0.0.1:9"}, {"VORKAN_DATA", ""}};

struct Shot {
  int exit_code = -1;
  std::string out;
  engine::Texture frame;
};

Shot Screenshot(const std::vector<std::string>& args, double at,
                const std::vector<std::pair<std::string, std::string>>& more_env = {}) {
  test_support::TempFolder folder;
  const auto png = folder.path() / "frame.png";
  std::vector<std::string> all = {"--data", (folder.path() / "data").string(), "--screenshot", png.string(), "--at",
                                  std::to_string(at), "--exit-after-screenshot"};
  all.insert(all.end(), args.begin(), args.end());
  // The same seed draws the same tip and the same start every time.
  if (std::find(args.begin(), args.end(), "--seed") == args.end()) all.insert(all.end(), {"--seed", "1"});
  auto env = kNoDisplay;
  env.insert(env.end(), more_env.begin(), more_env.end());
  auto r = integration_test::RunProcess(integration_test::GameBinary(), all, env, 180s, integration_test::ErrorOutput::kMerged);
  Shot s{r.exit_code, r.out, {}};
  std::ifstream in(png, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (auto t = media::DecodePng(bytes)) s.frame = *t;
  return s;
}

const std::filesystem::path kReferences = REFERENCE_DIR;

TEST(GameWindow, TheTitleAndTheMenuInBothLanguagesLookAsTheyShould) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    double at;
  };
  const Case cases[] = {{"title_en", {"--lang", "en"}, 2}, {"title_ar", {"--lang", "ar"}, 2},
                        {"menu_en", {"--lang", "en"}, 16}, {"menu_ar", {"--lang", "ar"}, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shot s = Screenshot(c.args, c.at);
    ASSERT_EQ(s.exit_code, 0) << s.out;
    ASSERT_EQ(s.frame.width, 540) << s.out;
    ASSERT_EQ(s.frame.height, 960);
    EXPECT_TRUE(shots::MatchesReference(s.frame, kReferences, c.name));
    if (std::string(c.name).starts_with("menu")) {
      // The start button at the bottom centre: the game's yellow, with a caption in its middle.
      Rgb button = shots::At(s.frame, 180, 872);
      EXPECT_GT(button.r, 200);
      EXPECT_GT(button.g, 150);
      EXPECT_LT(button.b, 100);
      EXPECT_GT(shots::Ink(s.frame, 220, 857, 320, 887, button), 40) << "the start button has its caption";
    } else {
      // The tip has ink on the title screen's background.
      Rgb background = shots::At(s.frame, 10, 10);
      EXPECT_GT(shots::Ink(s.frame, 20, 440, 520, 520, background), 300);
    }
  }
}

TEST(GameWindow, DesktopGlDrawsTheMenuAsGlEsDoes) {
  Shot s = Screenshot({"--lang", "en"}, 16, {{"VORKAN_GL", "core"}});
  ASSERT_EQ(s.exit_code, 0) << s.out;
  EXPECT_NE(s.out.find("Core Profile"), std::string::npos) << s.out;
  EXPECT_TRUE(shots::MatchesReference(s.frame, kReferences, "menu_en"));
}

TEST(GameWindow, ARunAtAFixedSeedShowsTheBoatOnTheRiver) {
  Shot s = Screenshot({"--bot", "run", "--seed", "7"}, 30);
  ASSERT_EQ(s.exit_code, 0) << s.out;
  ASSERT_EQ(s.frame.width, 540) << s.out;
  EXPECT_TRUE(shots::MatchesReference(s.frame, kReferences, "run_seed7"));
  // The river below the boat is water blue.
  Rgb river = shots::Mean(s.frame, 200, 880, 340, 940);
  EXPECT_GT(river.b, river.r + 40);
  EXPECT_GT(river.b, 120);
  // The boat's brown hull near the middle of the screen.
  int brown = 0;
  for (int y = 480; y < 700; ++y)
    for (int x = 170; x < 370; ++x) {
      Rgb p = shots::At(s.frame, x, y);
      brown += (p.r > p.g + 25 && p.g > p.b + 10 && p.r > 90) ? 1 : 0;
    }
  EXPECT_GT(brown, 1500) << "the boat is under the camera";
  // The fish counter in the top left has ink.
  EXPECT_GT(shots::Ink(s.frame, 40, 25, 120, 60, shots::At(s.frame, 20, 20)), 30);
}

TEST(GameWindow, ARunInTheWindowEndsAsTheSameRunHeadless) {
  for (const char* seed : {"3", "7"}) {
    SCOPED_TRACE(seed);
    test_support::TempFolder folder;
    const std::string data = (folder.path() / "data").string();
    auto headless = integration_test::RunProcess(integration_test::GameBinary(),
                                                 {"--headless", "--data", data, "--bot", "run", "--seed", seed},
                                                 kNoDisplay, 180s, integration_test::ErrorOutput::kDropped);
    // A screenshot early in the run makes the window step as fast as it draws.
    auto windowed = integration_test::RunProcess(
        integration_test::GameBinary(),
        {"--data", data, "--bot", "run", "--seed", seed, "--screenshot", (folder.path() / "early.png").string(), "--at", "3"},
        kNoDisplay, 300s, integration_test::ErrorOutput::kDropped);
    ASSERT_EQ(headless.exit_code, 0) << headless.out;
    ASSERT_EQ(windowed.exit_code, 0) << windowed.out;
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "early.png"));
    ASSERT_EQ(headless.LastLine().rfind("run: ", 0), 0u) << headless.out;
    EXPECT_EQ(windowed.LastLine(), headless.LastLine());
  }
}

TEST(GameWindow, BadWindowFlagsAreRefusedWithOneClearLine) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {{{"--window", "0x0"}, "--window wants a size such as 540x960"},
                        {{"--window", "wide"}, "--window wants a size such as 540x960"},
                        {{"--headless", "--screenshot", "x.png"}, "leave out --headless"},
                        {{"--exit-after-screenshot"}, "needs --screenshot FILE"}};
  for (const Case& c : cases) {
    auto r = integration_test::RunProcess(integration_test::GameBinary(), c.args, kNoDisplay, 30s);
    EXPECT_EQ(r.exit_code, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Without a display and without a screenshot the game says so once and runs headless.
  test_support::TempFolder data;
  auto r = integration_test::RunProcess(integration_test::GameBinary(),
                                        {"--data", data.path().string(), "--seconds", "1", "--quiet"}, kNoDisplay, 60s);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("vorkan: running headless (no display"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace window_test
