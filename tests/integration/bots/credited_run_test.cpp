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

// The run part of a run line: all before what it says of the credit.
std::string RunPart(const std::string& line) { return line.substr(0, line.find(" credited=")); }

TEST_F(CreditedRun, TheSameSeedPlaysTheSameRunSignedInAsSignedOutAndOnlySignedInItIsCredited) {
  Device phone;
  const ProcessResult created =
      Bot(phone, {"signup", "--email", UniqueEmail("same-river"), "--password", "secret12", "--name", "Huda"});
  ASSERT_EQ(created.exit_code, 0) << created.out;
  Device empty;
  for (const char* seed : {"3", "7"}) {
    SCOPED_TRACE(seed);
    const ProcessResult signed_out = RunIn(empty, seed);
    const ProcessResult signed_in = RunIn(phone, seed);
    ASSERT_EQ(signed_out.exit_code, 0) << signed_out.out << signed_out.err;
    ASSERT_EQ(signed_in.exit_code, 0) << signed_in.out << signed_in.err;
    EXPECT_NE(signed_out.LastLine().find(" credited=no account=none"), std::string::npos) << signed_out.LastLine();
    EXPECT_NE(signed_in.LastLine().find(" credited=yes "), std::string::npos) << signed_in.LastLine();
    EXPECT_EQ(RunPart(signed_in.LastLine()), RunPart(signed_out.LastLine()));
  }
}

}  // namespace
}  // namespace integration_test
