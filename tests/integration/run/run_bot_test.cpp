// The real game binary plays whole single-player runs with its run bot:
// `vorkan --headless --bot run --seed N [--rewarded-ready] [--mode M]` prints
// exactly one summary line, and the same seed replays the same run. Signed
// out (a fresh data folder) the line says the run was not credited.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/integration/support/process.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kGameTimeout = 180s;  // the longest one run may take in a debug build

struct GameResult {
  int exit_code = -1;
  std::string output;  // standard output only
  std::vector<std::string> lines;
};

// Runs the game with `args` on a fresh data folder of its own (no account is
// signed in there), bounded in time; standard error is dropped.
GameResult RunGame(const std::vector<std::string>& args) {
  test_support::TempFolder data;
  integration_test::ProcessResult r = integration_test::RunProcess(
      integration_test::GameBinary(), args, {{"VORKAN_DATA", data.path().string()}}, kGameTimeout,
      integration_test::ErrorOutput::kDropped);
  GameResult g{r.exit_code, r.out, {}};
  for (const std::string& line : r.OutLines())
    if (!line.empty()) g.lines.push_back(line);
  return g;
}

struct Summary {
  double seconds = 0, distance = 0;
  int fish = 0, diamonds = 0, harpoons = 0, revives = 0;
  std::string end, seed;
};

// Parses the one summary line; fails the test when the output is anything else.
Summary Parse(const GameResult& r) {
  static const std::regex line(
      R"(^run: seconds=(\d+\.\d) distance=(\d+\.\d) fish=(\d+) diamonds=(\d+) harpoons=(\d+) revives=(\d+) end=(roadblock|side|creature) seed=(\d+) river=[0-9a-f]{8} credited=no account=none$)");
  Summary s;
  const auto& lines = r.lines;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(lines.size(), 1u) << r.output;
  if (lines.size() != 1) return s;
  std::smatch m;
  EXPECT_TRUE(std::regex_match(lines[0], m, line)) << lines[0];
  if (m.size() != 9) return s;
  s.seconds = std::stod(m[1]);
  s.distance = std::stod(m[2]);
  s.fish = std::stoi(m[3]);
  s.diamonds = std::stoi(m[4]);
  s.harpoons = std::stoi(m[5]);
  s.revives = std::stoi(m[6]);
  s.end = m[7];
  s.seed = m[8];
  return s;
}

// What any whole run looks like: it moved, at the boat's speeds, for less
// than the bot's half-hour bound.
void ExpectSane(const Summary& s) {
  EXPECT_GT(s.seconds, 0);
  EXPECT_LT(s.seconds, 30 * 60);
  EXPECT_GT(s.distance, 0);
  // The boat goes at least 5.6 units a second at the start, and at the speed
  // growth a run cannot average more than 40.
  if (s.seconds > 2) {
    EXPECT_GT(s.distance / s.seconds, 4.0) << s.distance << " in " << s.seconds;
    EXPECT_LT(s.distance / s.seconds, 40.0);
  }
  EXPECT_LE(s.diamonds, s.fish + 5) << "diamond spots are far rarer than fish";
}

std::string PlaySeed(std::uint64_t seed, std::vector<std::string> extra = {}) {
  std::vector<std::string> args{"--headless", "--bot", "run", "--seed", std::to_string(seed)};
  args.insert(args.end(), extra.begin(), extra.end());
  GameResult r = RunGame(args);
  Parse(r);
  return r.output;
}

TEST(RunBot, EachSeedPlaysOneWholeRunAndPrintsOneSummaryLine) {
  std::map<std::string, int> ends;
  double longest = 0;
  for (std::uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    Summary s = Parse(RunGame({"--headless", "--bot", "run", "--seed", std::to_string(seed)}));
    ExpectSane(s);
    EXPECT_EQ(s.revives, 0) << "no rewarded ad is ready";
    ++ends[s.end];
    longest = std::max(longest, s.seconds);
  }
  EXPECT_GT(longest, 30) << "the start of a run is fair enough to last";
}

TEST(RunBot, TheSameSeedReplaysTheSameRun) {
  const std::string a = PlaySeed(5), b = PlaySeed(5);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, PlaySeed(6));
}

TEST(RunBot, WithoutASeedEachRunDrawsItsOwnAndPrintsItSoThatItCanBeReplayed) {
  const GameResult first = RunGame({"--headless", "--bot", "run"});
  const GameResult second = RunGame({"--headless", "--bot", "run"});
  const Summary a = Parse(first), b = Parse(second);
  ASSERT_FALSE(a.seed.empty());
  EXPECT_NE(a.seed, b.seed) << "every player gets a river of its own";
  EXPECT_EQ(PlaySeed(std::stoull(a.seed)), first.output);
}

TEST(RunBot, WithARewardedAdReadyTheFirstRevivableHitIsRevived) {
  int revived = 0;
  for (std::uint64_t seed : {1, 3}) {
    SCOPED_TRACE(seed);
    Summary plain = Parse(RunGame({"--headless", "--bot", "run", "--seed", std::to_string(seed)}));
    Summary s = Parse(RunGame({"--headless", "--bot", "run", "--seed", std::to_string(seed), "--rewarded-ready"}));
    ExpectSane(s);
    EXPECT_LE(s.revives, 1) << "one ad, one revive";
    if (plain.end != "side") {
      EXPECT_EQ(s.revives, 1);
      EXPECT_GE(s.seconds, plain.seconds) << "the revived run goes on past the hit";
      EXPECT_GE(s.distance, plain.distance);
    }
    revived += s.revives;
  }
  EXPECT_GE(revived, 1);
}

TEST(RunBot, EveryControlModeSteersTheRun) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    Summary s = Parse(RunGame({"--headless", "--bot", "run", "--seed", "2", "--mode", std::to_string(mode)}));
    ExpectSane(s);
    EXPECT_GT(s.seconds, 15) << "steered runs get past the first segments";
  }
}

TEST(RunBot, WithoutSteeringTheBoatRunsStraightIntoTrouble) {
  for (int mode : {3, 5}) {
    SCOPED_TRACE(mode);
    Summary s = Parse(RunGame({"--headless", "--bot", "run", "--seed", "2", "--mode", std::to_string(mode)}));
    ExpectSane(s);
    EXPECT_LT(s.seconds, 30);
    EXPECT_NE(s.end, "side") << "a straight boat never reaches the banks";
  }
}

TEST(RunBot, ABadModeIsRefused) {
  GameResult r = RunGame({"--headless", "--bot", "run", "--mode", "9"});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_EQ(r.output.find("run: seconds="), std::string::npos);
}

}  // namespace
