// The game's ads end to end: the real game's bots against a real
// vorkan-server whose ad service fills every request (or none), and the
// ad service's counts through vorkan-admin.

#include <gtest/gtest.h>

#include <regex>

#include "game/shell/records.h"
#include "platform/json/json.h"
#include "tests/integration/support/game_server_test.h"

namespace integration_test {
namespace {

using integration_test::AdminKeyFile;
using integration_test::Device;
using integration_test::ProcessResult;
using integration_test::ServerProcess;

// Every test gets a server of its own, so the ad counts start from zero and exact numbers can be
// expected. A test plays through the bots, then compares three views of the same event: the bot's
// last line, the stored profile and the ad service's counts.
class AdsEndToEnd : public testing::Test {
 protected:
  // The derived fixtures choose other ad behaviour through these arguments, which must be known
  // before the server starts. The defaults fill every request and let every ad show.
  explicit AdsEndToEnd(const char* fill = "1", const char* fail_show = "0") {
    std::vector<std::string> flags = key.Flags();
    flags.insert(flags.end(), {"--ads-fill", fill, "--ads-fail-show", fail_show, "--threads", "2"});
    server = std::make_unique<ServerProcess>(integration_test::ServerOptions{.dev_google = true, .flags = flags});
  }
  // The start is checked here because gtest's ASSERT macros cannot be used in a constructor.
  void SetUp() override { ASSERT_FALSE(server->BaseUrl().empty()) << server->Problem(); }

  ProcessResult Bot(const Device& device, std::vector<std::string> args) const {
    std::vector<std::string> all = {"--headless", "--data", device.data.path().string(), "--server",
                                    server->BaseUrl(), "--bot"};
    all.insert(all.end(), args.begin(), args.end());
    return integration_test::RunProcess(integration_test::GameBinary(), all, {}, integration_test::kGameTimeout);
  }
  // Signs up a fresh account on `device`; its user id.
  std::string SignUp(const Device& device) {
    auto r = Bot(device, {"signup", "--email", integration_test::UniqueEmail("ads"), "--password", "secret12", "--name",
                          "Huda", "--country", "3"});
    // An ASSERT cannot be used in a function that returns a value, so a failed sign-up is recorded
    // and the test goes on with whatever id was found.
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    return integration_test::UidOf(r.LastLine());
  }
  // The profile stored on the server, read with the admin key.
  User Stored(const std::string& uid) {
    cloud::CloudClients admin(cloud::CloudClientOptions{server->BaseUrl(), admin_data.path(), key.Key(), {}});
    auto read = admin.Store()->Root().Child("User").Child(uid).Read();
    EXPECT_TRUE(read.Wait(integration_test::kCallTimeout));
    // A failed read, an absent record and one that does not parse all give a default User, so a
    // balance of 0 in a failure may mean that nothing was read.
    if (!read.IsCompletedSuccessfully() || !read.Result()) return {};
    return json::ReadOrNone<User>(*read.Result()).value_or(User{});
  }
  // The lines of `vorkan-admin ads stats`.
  std::vector<std::string> AdStats() {
    auto r = integration_test::RunProcess(integration_test::AppBinary("vorkan-admin"),
                                    {"--server", server->BaseUrl(), "--admin-key-file", key.Path().string(), "ads",
                                     "stats"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    return r.OutLines();
  }
  // The stats line of the second network's rewarded unit.
  std::string RewardedUnitLine() {
    for (const auto& line : AdStats())
      if (line.find("unit=9e3d7a51c0b8f246 format=rewarded") != std::string::npos) return line;
    // The empty string contains none of the counts looked for, so a missing unit fails those
    // checks.
    return "";
  }

  // Order matters: the constructor's body needs the key's flags to start the server, and members
  // are destroyed in reverse, so the server goes before the key file and the folder.
  AdminKeyFile key;
  integration_test::TempFolder admin_data;
  std::unique_ptr<ServerProcess> server;
};

TEST_F(AdsEndToEnd, WatchingAnAdGrantsItsKindOnceAndTheServiceCountsIt) {
  Device device;
  const std::string uid = SignUp(device);
  ASSERT_FALSE(uid.empty());
  // Sign-up already gives a balance, so the grants are checked as differences: 250 fish become
  // 350.
  const User before = Stored(uid);

  auto fish = Bot(device, {"watch-ad", "--kind", "fish"});
  ASSERT_EQ(fish.exit_code, 0) << fish.out;
  User after = Stored(uid);
  EXPECT_EQ(after.Fish, before.Fish + 100);
  EXPECT_EQ(fish.LastLine(), "watch-ad: kind=fish granted=100 balance=" + std::to_string(after.Fish));

  auto diamonds = Bot(device, {"watch-ad", "--kind", "diamonds"});
  ASSERT_EQ(diamonds.exit_code, 0) << diamonds.out;
  after = Stored(uid);
  EXPECT_EQ(after.Diamond, before.Diamond + 2);
  // The fish still stand at one grant: the second ad paid diamonds only, and the first was not
  // paid again.
  EXPECT_EQ(after.Fish, before.Fish + 100);
  EXPECT_EQ(diamonds.LastLine(), "watch-ad: kind=diamonds granted=2 balance=" + std::to_string(after.Diamond));

  std::string line = RewardedUnitLine();
  // The spaces on both sides make the count exact, so "impression=2" cannot match 20. Both ads,
  // whatever their kind, were served by this one unit.
  EXPECT_NE(line.find(" impression=2 "), std::string::npos) << line;
  EXPECT_NE(line.find(" close=2 "), std::string::npos) << line;
  EXPECT_NE(line.find(" reward=2 "), std::string::npos) << line;
  EXPECT_NE(line.find(" reward_amount=20"), std::string::npos) << line;
}

TEST_F(AdsEndToEnd, AnAdClosedEarlyGrantsNothing) {
  Device device;
  const std::string uid = SignUp(device);
  const User before = Stored(uid);
  auto r = Bot(device, {"watch-ad", "--kind", "fish", "--close-early"});
  // Closing early is a normal outcome, not an error: the bot succeeds and reports a grant of 0
  // with the balance unchanged.
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.LastLine(), "watch-ad: kind=fish granted=0 balance=" + std::to_string(before.Fish));
  EXPECT_EQ(Stored(uid).Fish, before.Fish);
  EXPECT_NE(RewardedUnitLine().find(" reward=0 "), std::string::npos);
}

TEST_F(AdsEndToEnd, TheReviveOfferUsesARewardedAdOfTheService) {
  Device device;
  // The fixed seed makes the run repeatable, and this one reaches a revive offer. One revive in
  // the game must match one reward in the service's counts.
  auto r = Bot(device, {"run", "--ads", "--seed", "3"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.LastLine().find(" revives=1 "), std::string::npos) << r.LastLine();
  EXPECT_NE(RewardedUnitLine().find(" reward=1 "), std::string::npos);
}

class AdsWithoutFill : public AdsEndToEnd {
 protected:
  AdsWithoutFill() : AdsEndToEnd("0") {}
};

TEST_F(AdsWithoutFill, NoAdIsOfferedAndNothingIsGranted) {
  Device device;
  const std::string uid = SignUp(device);
  const User before = Stored(uid);
  auto watch = Bot(device, {"watch-ad", "--kind", "fish"});
  EXPECT_EQ(watch.LastLine(), "watch-ad: no fill");
  Device runner;  // signed out: a run credits nothing of its own
  for (const char* seed : {"3", "5"}) {
    auto run = Bot(runner, {"run", "--ads", "--seed", seed});
    EXPECT_NE(run.LastLine().find(" revives=0 "), std::string::npos) << run.LastLine();
  }
  EXPECT_EQ(Stored(uid).Fish, before.Fish);
  // Every unit's line is checked, not just the rewarded one, so an ad filled in any other format
  // would fail here too.
  for (const auto& line : AdStats()) {
    EXPECT_NE(line.find(" fill=0 "), std::string::npos) << line;
    EXPECT_NE(line.find(" reward=0 "), std::string::npos) << line;
  }
}

class AdsThatFailToShow : public AdsEndToEnd {
 protected:
  // Requests are filled but showing fails, so the game gets as far as making the offer, unlike in
  // the fixture without fill.
  AdsThatFailToShow() : AdsEndToEnd("1", "1") {}
};

// An ad that fails to show pays for no revive: the offer stays open, the
// player declines it, and the run ends where it ends without ads.
TEST_F(AdsThatFailToShow, TheReviveOfferStaysOpenAndTheRunEndsAsWithoutAds) {
  Device device;
  auto with_ads = Bot(device, {"run", "--ads", "--seed", "3"});
  auto without = Bot(device, {"run", "--seed", "3"});
  ASSERT_EQ(with_ads.exit_code, 0) << with_ads.out << with_ads.err;
  ASSERT_EQ(without.exit_code, 0) << without.out << without.err;
  EXPECT_NE(with_ads.LastLine().find(" revives=0 "), std::string::npos) << with_ads.LastLine();
  // Both runs share a seed, so comparing the whole last line shows that the failed ad changed none
  // of the reported results.
  EXPECT_EQ(with_ads.LastLine(), without.LastLine());
  const std::string counts = RewardedUnitLine();
  // A filled ad that never appeared counts neither as an impression nor as a reward.
  EXPECT_NE(counts.find(" impression=0 "), std::string::npos) << counts;
  EXPECT_NE(counts.find(" reward=0 "), std::string::npos) << counts;
}

}  // namespace
}  // namespace integration_test
