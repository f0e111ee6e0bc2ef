// Each bot checks first what it needs (an account signed in or none, a
// server that answers) and, when something is missing, says at once what it
// is and which command gives it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/integration/support/game_server_test.h"
#include "tests/support/temp_folder.h"

namespace integration_test {
namespace {

using namespace std::chrono_literals;

// Far above the couple of seconds a bot takes to tell what is missing, far
// below the half minute one took waiting for a profile that never came.
constexpr auto kToldWithin = 10s;

constexpr const char* kSignInFirst = "sign in first: scripts/play --bot signin";
constexpr const char* kServerFirst = "start the server first: scripts/play --server";
constexpr const char* kSignOutFirst = "sign out first: scripts/play --bot signout";

struct Case {
  std::vector<std::string> bot;  // the bot and its flags
  std::string told;              // what its last line says
};

// Runs `bot` on `data` against `server`; fails the test unless it ends with
// exit 1 within kToldWithin and its last line (on either output) holds `told`.
void ExpectRefusal(const std::string& data, const std::string& server, const Case& c) {
  std::vector<std::string> args = {"--headless", "--data", data, "--server", server, "--bot"};
  args.insert(args.end(), c.bot.begin(), c.bot.end());
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult r = RunProcess(GameBinary(), args, {}, kGameTimeout, ErrorOutput::kMerged);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.LastLine().find(c.told), std::string::npos) << r.out;
  EXPECT_LT(took, kToldWithin) << r.out;
}

TEST(BotNeeds, SignedOutWithoutAServerEachBotSaysWhatIsMissingAndTheCommandThatGivesIt) {
  // Nothing listens on the discard port of loopback: the server does not answer.
  const std::string no_server = "http://127.0.0.1:9";
  const Case cases[] = {
      {{"buy", "--item", "11"}, kSignInFirst},
      {{"watch-ad", "--kind", "fish"}, kSignInFirst},
      {{"redeem", "--code", "SUMMER"}, kSignInFirst},
      {{"signout"}, kSignInFirst},
      {{"signup", "--email", "new@river.test", "--password", "secret12", "--name", "Omar"}, kServerFirst},
      {{"signin", "--email", "new@river.test", "--password", "secret12"}, kServerFirst},
      {{"redeem", "--code", "SUMMER", "--email", "new@river.test", "--password", "secret12"}, kServerFirst},
      {{"watch-ad", "--email", "new@river.test", "--password", "secret12"}, kServerFirst},
      {{"run", "--ads", "--seed", "3"}, kServerFirst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bot.front() + " " + (c.bot.size() > 1 ? c.bot[1] : ""));
    test_support::TempFolder data;
    ExpectRefusal(data.path().string(), no_server, c);
  }
}

class BotNeedsSignedIn : public GameServerTest {};

TEST_F(BotNeedsSignedIn, ABotThatSignsInFirstAsksToSignOutTheAccountThatIsSignedIn) {
  Device phone;
  const std::string email = UniqueEmail("needs");
  const ProcessResult created =
      Bot(phone, {"signup", "--email", email, "--password", "secret12", "--name", "Omar"});
  ASSERT_EQ(created.exit_code, 0) << created.out << created.err;
  const Case cases[] = {
      {{"signup", "--email", UniqueEmail("second"), "--password", "secret12", "--name", "Huda"}, kSignOutFirst},
      {{"signin", "--email", email, "--password", "secret12"}, kSignOutFirst},
      {{"redeem", "--code", "SUMMER", "--email", email, "--password", "secret12"}, kSignOutFirst},
      {{"watch-ad", "--email", email, "--password", "secret12"}, kSignOutFirst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bot.front());
    ExpectRefusal(phone.data.path().string(), server_->BaseUrl(), c);
  }
}

}  // namespace
}  // namespace integration_test
