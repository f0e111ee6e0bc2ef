// The ad service's counts against forged reports: only events of an ad the
// service served count, each kind once, and a reward only after the ad's
// impression and with its own amount.

#include <gtest/gtest.h>

#include "tests/integration/support/accounts.h"
#include "tests/integration/support/http_client.h"
#include "tests/integration/support/server_process.h"

namespace integration_test {
namespace {

constexpr const char* kUnit = "9e3d7a51c0b8f246";

// Nothing is shared between tests: gtest builds a fresh fixture for each one, so the service
// starts without requests or counts from another test.
class AdEventsTest : public ::testing::Test {
 protected:
  // A filled rewarded ad for the unit.
  nlohmann::json Served() {
    // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function that
    // returns a value.
    auto reply = http.post("/ads/request", {{"format", "rewarded"}, {"unit", kUnit}, {"user", "player-1"}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json()["ad"];
  }
  HttpReply Report(const std::string& ad, const std::string& unit, const std::string& event, double amount = 10,
                      const std::string& format = "rewarded") {
    nlohmann::json body = {{"ad", ad}, {"format", format}, {"unit", unit}, {"event", event}};
    // Only a reward carries an amount. The default of 10 is the amount the served ad promises, so
    // a caller passes another one only to forge it.
    if (event == "reward") body["amount"] = amount;
    return http.post("/ads/event", body);
  }
  // The unit's counts in the service's stats.
  nlohmann::json Counts() {
    auto stats = http.get("/ads/stats", "Admin " + key.Key()).json();
    for (const auto& row : stats["units"])
      if (row["unit"] == kUnit && row["format"] == "rewarded") return row;
    return {};
  }

  // Order matters: the server's flags come from the key, and the client needs the address of the
  // started server.
  AdminKeyFile key;
  ServerProcess server{{.flags = key.Flags()}};
  HttpClient http{server.BaseUrl()};
};

TEST_F(AdEventsTest, ForgedReportsAreRefusedAndCountNothing) {
  const nlohmann::json ad = Served();
  const std::string id = ad["id"];
  // Report's default amount rests on this value; with another one the honest reward below would be
  // refused as well.
  ASSERT_EQ(ad["reward"]["amount"], 10);
  struct Forged {
    const char* what;
    HttpReply reply;
  };
  // The reports are sent while this array is being filled, top to bottom, so the third one reaches
  // the service before the impression is reported further down.
  const Forged forged[] = {
      {"a reward for an ad never served", Report("never-served-ad", kUnit, "reward")},
      {"a click for a unit never requested", Report(id, "never-requested", "click")},
      {"a reward before the impression", Report(id, kUnit, "reward")},
  };
  for (const auto& f : forged) {
    EXPECT_GE(f.reply.status, 400) << f.what;
    EXPECT_LT(f.reply.status, 500) << f.what;
    EXPECT_FALSE(f.reply.error_message().empty()) << f.what;
  }
  ASSERT_EQ(Report(id, kUnit, "impression").status, 200);
  // The refusal must not use up the ad's single reward: the next report, with 10, still has to be
  // accepted.
  EXPECT_EQ(Report(id, kUnit, "reward", 999999).status, 400) << "a reward of another amount";
  ASSERT_EQ(Report(id, kUnit, "reward").status, 200);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Report(id, kUnit, "reward").status, 409) << "the same reward again";
  EXPECT_EQ(Report(id, kUnit, "close").status, 200);

  // One ad was served, so fill is 1. Of six reward reports for this ad, one counted, hence an
  // amount of 10 and not 40 from the repeats. The forged click named this ad under another unit
  // and must not show up here either.
  const nlohmann::json counts = Counts();
  EXPECT_EQ(counts["fill"], 1);
  EXPECT_EQ(counts["impression"], 1);
  EXPECT_EQ(counts["click"], 0);
  EXPECT_EQ(counts["reward"], 1);
  EXPECT_EQ(counts["reward_amount"], 10);
  EXPECT_EQ(counts["close"], 1);
}

}  // namespace
}  // namespace integration_test
