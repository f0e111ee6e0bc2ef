// Online races between real games: two headless games with data folders of
// their own race each other through the real server and its relay, with the
// game's race bot at the controls of each.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "tests/integration/support/game_server_test.h"

namespace {

using integration_test::Device;
using integration_test::ProcessResult;

// One race: matching, about 100 s of racing and the result's write.
constexpr auto kRaceTimeout = std::chrono::seconds(300);

// The fields of a race bot's result line.
std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream words(line);
  std::string word;
  words >> word;  // "race:"
  while (words >> word) {
    const auto eq = word.find('=');
    if (eq == std::string::npos) continue;
    std::string value = word.substr(eq + 1);
    if (!value.empty() && value.front() == '"') {  // a quoted value may hold spaces
      while (value.size() < 2 || value.back() != '"') {
        std::string more;
        if (!(words >> more)) break;
        value += " " + more;
      }
      value = value.substr(1, value.size() - 2);
    }
    fields[word.substr(0, eq)] = value;
  }
  return fields;
}

class OnlineRace : public integration_test::GameServerTest {
 protected:
  static void SetUpTestSuite() {
    key_ = new integration_test::AdminKeyFile;
    std::vector<std::string> flags = key_->Flags();
    flags.insert(flags.end(), {"--relay", "127.0.0.1:0"});
    server_ = new integration_test::ServerProcess({.flags = flags});
  }
  OnlineRace() { game_errors_ = integration_test::ErrorOutput::kSeparate; }

  void SignUp(Device& device, const std::string& name) {
    const ProcessResult r = Bot(device, {"signup", "--email", integration_test::UniqueEmail(name), "--password",
                                         "river-boat-7", "--name", name});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    device.uid = integration_test::UidOf(r.LastLine());
    ASSERT_FALSE(device.uid.empty()) << r.out;
  }
  ProcessResult Race(const Device& device, std::vector<std::string> flags = {}) const {
    std::vector<std::string> all = {"--headless", "--data",     device.data.path().string(),
                                    "--server",   server_->BaseUrl(), "--bot", "race"};
    all.insert(all.end(), flags.begin(), flags.end());
    return integration_test::RunProcess(integration_test::GameBinary(), all, {}, kRaceTimeout, game_errors_);
  }
  nlohmann::json Profile(const std::string& uid) {
    const auto text = StoredText("User/" + uid);
    return text ? nlohmann::json::parse(*text) : nlohmann::json::object();
  }
};

// Two games started together meet, race to the end, and each counts its own
// result once: one wins and one loses, each naming the other; the muted
// player's opponent hears nothing while the muted player hears its opponent.
TEST_F(OnlineRace, TwoGamesStartedTogetherRaceToOneWinAndOneLoss) {
  Device a, b;
  ASSERT_NO_FATAL_FAILURE(SignUp(a, "Salem"));
  ASSERT_NO_FATAL_FAILURE(SignUp(b, "Noor"));
  const int repeats = std::getenv("VORKAN_RACE_REPEATS") ? std::atoi(std::getenv("VORKAN_RACE_REPEATS")) : 1;
  for (int race = 0; race < std::max(repeats, 1); ++race) {
    SCOPED_TRACE("race " + std::to_string(race + 1));
    const nlohmann::json a_before = Profile(a.uid), b_before = Profile(b.uid);
    auto muted = std::async(std::launch::async, [&] { return Race(a, {"--mute"}); });
    const ProcessResult rb = Race(b);
    const ProcessResult ra = muted.get();
    ASSERT_EQ(ra.exit_code, 0) << ra.err;
    ASSERT_EQ(rb.exit_code, 0) << rb.err;
    auto fa = Fields(ra.LastLine()), fb = Fields(rb.LastLine());
    EXPECT_EQ(fa["opponent"], b.uid) << ra.LastLine();
    EXPECT_EQ(fb["opponent"], a.uid) << rb.LastLine();
    EXPECT_EQ(fa["opponent_name"], "Noor");
    EXPECT_EQ(fb["opponent_name"], "Salem");
    ASSERT_TRUE((fa["result"] == "win" && fb["result"] == "lose") || (fa["result"] == "lose" && fb["result"] == "win"))
        << ra.LastLine() << "\n" << rb.LastLine();
    EXPECT_EQ(std::stod(fb["voice_level_max"]), 0) << "the muted player's opponent heard nothing";
    EXPECT_GT(std::stod(fa["voice_level_max"]), 0) << "the muted player hears its opponent";

    // Each record holds its one result and the race's catch once (revives paid in diamonds).
    for (auto [device, fields, before] : {std::tuple{&a, &fa, &a_before}, std::tuple{&b, &fb, &b_before}}) {
      const nlohmann::json after = Profile(device->uid);
      const bool won = (*fields)["result"] == "win";
      EXPECT_EQ(after["Wins"].get<int>(), (*before)["Wins"].get<int>() + (won ? 1 : 0)) << device->uid;
      EXPECT_EQ(after["Lose"].get<int>(), (*before)["Lose"].get<int>() + (won ? 0 : 1)) << device->uid;
      EXPECT_EQ(after["Fish"].get<int>(), (*before)["Fish"].get<int>() + std::stoi((*fields)["fish"])) << device->uid;
      EXPECT_EQ(after["Diamond"].get<int>(), (*before)["Diamond"].get<int>() - 2 * std::stoi((*fields)["revives"]));
    }
  }
}

// A game that dies mid-race leaves its opponent the winner, by being gone.
TEST_F(OnlineRace, AGameKilledMidRaceLeavesItsOpponentWinningByBeingGone) {
  Device a, b;
  ASSERT_NO_FATAL_FAILURE(SignUp(a, "Hadi"));
  ASSERT_NO_FATAL_FAILURE(SignUp(b, "Rana"));
  auto survivor = std::async(std::launch::async, [&] { return Race(a, {"--trace"}); });
  const integration_test::Spawned victim =
      integration_test::Spawn(integration_test::GameBinary(),
                              {"--headless", "--data", b.data.path().string(), "--server", server_->BaseUrl(), "--bot",
                               "race", "--trace"},
                              {}, integration_test::ErrorOutput::kSeparate);
  ASSERT_GT(victim.pid, 0);
  // Its race runs for a few seconds, then the game is killed.
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  char buffer[4096];
  while (seen.find("race: started") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    const ssize_t n = read(victim.err, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  ASSERT_NE(seen.find("race: started"), std::string::npos) << seen;
  std::this_thread::sleep_for(std::chrono::seconds(5));
  kill(victim.pid, SIGKILL);
  waitpid(victim.pid, nullptr, 0);
  close(victim.err);
  if (victim.out >= 0) close(victim.out);

  const ProcessResult r = survivor.get();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto fields = Fields(r.LastLine());
  EXPECT_EQ(fields["result"], "gone") << r.LastLine();
  EXPECT_EQ(fields["opponent"], b.uid);
  EXPECT_EQ(Profile(a.uid)["Wins"].get<int>(), 1);
}

}  // namespace
