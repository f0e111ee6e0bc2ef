// The run bot plays where the game plays: in the data folder the game uses
// (VORKAN_DATA when no --data is given), as the account signed in there, and
// its line says whether the server holds the run's catch.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/integration/support/game_server_test.h"

namespace integration_test {
namespace {

class CreditedRun : public GameServerTest {
 protected:
  // The run bot at `seed` with VORKAN_DATA naming `data` and no --data flag.
  ProcessResult RunIn(const Device& device, const std::string& seed) const {
    return RunProcess(GameBinary(), {"--headless", "--server", server_->BaseUrl(), "--bot", "run", "--seed", seed},
                      {{"VORKAN_DATA", device.data.path().string()}}, kGameTimeout, ErrorOutput::kSeparate);
  }
  int StoredFish(const std::string& uid) {
    const auto text = StoredText("User/" + uid);
    if (!text) return -1;
    return nlohmann::json::parse(*text).value("Fish", -1);
  }
};

// The number after ` name=` in `line`; -1 when there is none.
int Field(const std::string& line, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(line, m, std::regex(" " + name + "=(\\d+)"))) return -1;
  return std::stoi(m[1]);
}

TEST_F(CreditedRun, SignedInWhereTheGamePlaysTheRunIsCreditedAndTheLineSaysSo) {
  Device phone;
  const ProcessResult created =
      Bot(phone, {"signup", "--email", UniqueEmail("credited"), "--password", "secret12", "--name", "Omar"});
  ASSERT_EQ(created.exit_code, 0) << created.out;
  const std::string uid = UidOf(created.LastLine());
  const int before = StoredFish(uid);
  ASSERT_GE(before, 0);

  const ProcessResult run = RunIn(phone, "7");
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const std::string line = run.LastLine();
  const int caught = Field(line, "fish");
  ASSERT_GT(caught, 0) << line;
  EXPECT_NE(line.find(" credited=yes account=" + uid + " "), std::string::npos) << line;
  EXPECT_EQ(Field(line, "fish_balance"), before + caught) << line;
  EXPECT_EQ(StoredFish(uid), before + caught);
}

TEST_F(CreditedRun, SignedOutTheLineSaysTheRunWasNotCredited) {
  Device empty;
  const ProcessResult run = RunIn(empty, "7");
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.LastLine().find(" credited=no account=none"), std::string::npos) << run.LastLine();
}

}  // namespace
}  // namespace integration_test
