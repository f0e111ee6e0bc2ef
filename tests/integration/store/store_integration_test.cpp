// The store and the bag of the real game against the real vorkan-server: each
// case signs a player up with the game's sign-up bot, gives the stored
// profile its purse with the server's admin key, and buys or puts items on
// with the game's store bots, which tap the real menu buttons.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "game/scenes/store/store_catalog.h"
#include "platform/cloud/url.h"
#include "tests/integration/support/game_server_test.h"

namespace {

using integration_test::Device;
using integration_test::kCallTimeout;
using integration_test::UniqueEmail;
using GameResult = integration_test::ProcessResult;

const scenes::CatalogEntry& Product(int item) {
  for (const scenes::CatalogEntry& e : scenes::StoreCatalog())
    if (e.item == item) return e;
  throw std::invalid_argument("item not on sale: " + std::to_string(item));
}

class StoreWithServer : public integration_test::GameServerTest {
 protected:
  // A bot's ok line is the last one of its standard output, its error line
  // the last one of its standard error.
  StoreWithServer() { game_errors_ = integration_test::ErrorOutput::kSeparate; }

  GameResult Buy(const Device& device, int item) { return Bot(device, {"buy", "--item", std::to_string(item)}); }
  GameResult Wear(const Device& device, int item) { return Bot(device, {"wear", "--item", std::to_string(item)}); }

  // A new player signed up through the game's sign-up form on `device`.
  void SignUp(Device& device, const std::string& tag) {
    const GameResult r = Bot(device, {"signup", "--email", UniqueEmail(tag), "--password", "river-boat-7", "--name", tag});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string line = r.LastLine();
    ASSERT_EQ(line.rfind("ok uid=", 0), 0u) << line;
    device.uid = integration_test::UidOf(line);
    ASSERT_FALSE(device.uid.empty()) << line;
  }

  nlohmann::json Profile(const std::string& uid) {
    const auto text = StoredText("User/" + uid);
    if (!text) {
      ADD_FAILURE() << "no profile for " << uid;
      return nlohmann::json::object();
    }
    return nlohmann::json::parse(*text);
  }
  // Gives the stored profile of `uid` this purse and these purchases.
  void Seed(const std::string& uid, int fish, int diamonds, std::vector<std::string> purchases = {}) {
    nlohmann::ordered_json profile = nlohmann::ordered_json::parse(Profile(uid).dump());
    profile["Fish"] = fish;
    profile["Diamond"] = diamonds;
    profile["Purchases"] = purchases;
    auto write = admin_->Store()->Root().Child("User/" + uid).Write(profile.dump());
    ASSERT_TRUE(write.Wait(kCallTimeout));
    ASSERT_TRUE(write.IsCompletedSuccessfully()) << write.Error();
  }

  // Document reads the server has answered so far, from its metrics.
  long DocumentReads() {
    cloud::HttpRequest request;
    request.url = cloud::JoinUrl(server_->MetricsUrl(), "/metrics");
    auto reply = admin_->Http()->Send(request);
    EXPECT_TRUE(reply.Wait(kCallTimeout));
    if (!reply.IsCompletedSuccessfully()) {
      ADD_FAILURE() << "metrics: " << reply.Error();
      return -1;
    }
    long reads = 0;
    std::istringstream lines(reply.Result().body);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("vorkan_http_requests_total{", 0) == 0 && line.find("endpoint=\"/db/*\"") != std::string::npos &&
          line.find("method=\"GET\"") != std::string::npos)
        reads += std::stol(line.substr(line.rfind(' ') + 1));
    return reads;
  }
};

std::string OkLine(int item, int fish, int diamonds, const std::string& purchases) {
  return "ok item=" + std::to_string(item) + " fish=" + std::to_string(fish) + " diamonds=" +
         std::to_string(diamonds) + " button=disabled purchases=" + purchases;
}

// A stored profile the game cannot read (here nested deeper than the game
// reads) is neither bought with nor written over: the purchase fails and the
// stored text stays as it was, byte for byte.
TEST_F(StoreWithServer, AProfileTheGameCannotReadIsNeitherUsedNorWrittenOver) {
  Device device;
  ASSERT_NO_FATAL_FAILURE(SignUp(device, "unreadable"));
  std::string text = Profile(device.uid).dump();
  text.pop_back();
  text += R"(,"Deep":)" + std::string(100, '[') + std::string(100, ']') + "}";
  auto write = admin_->Store()->Root().Child("User/" + device.uid).Write(text);
  ASSERT_TRUE(write.Wait(kCallTimeout) && write.IsCompletedSuccessfully()) << write.Error();

  const GameResult r = Buy(device, 11);
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_EQ(r.LastErrLine(), "error key=\"the stored profile cannot be read\"") << r.err;
  EXPECT_EQ(StoredText("User/" + device.uid), text);
}

// Glasses cost fish and diamonds: the exact price leaves an empty purse, the
// item is stored, its button stays disabled in a later game, and the bag puts it on.
TEST_F(StoreWithServer, ExactPriceSellsLeavesNothingAndTheItemIsOwnedAfterwards) {
  const scenes::CatalogEntry& glasses = Product(13);
  ASSERT_GT(glasses.fish, 0);
  ASSERT_GT(glasses.diamonds, 0);
  Device device;
  ASSERT_NO_FATAL_FAILURE(SignUp(device, "exact"));
  ASSERT_NO_FATAL_FAILURE(Seed(device.uid, glasses.fish, glasses.diamonds));

  const long reads_before = DocumentReads();
  const GameResult bought = Buy(device, 13);
  EXPECT_EQ(bought.exit_code, 0) << bought.out;
  EXPECT_GT(DocumentReads(), reads_before);  // the purchase was settled on a profile read from the server
  EXPECT_EQ(bought.LastLine(), OkLine(13, 0, 0, "13"));
  const nlohmann::json stored = Profile(device.uid);
  EXPECT_EQ(stored["Fish"], 0);
  EXPECT_EQ(stored["Diamond"], 0);
  EXPECT_EQ(stored["Purchases"], nlohmann::json::array({"13"}));

  // A later game marks the item as owned from the loaded profile.
  const GameResult again = Buy(device, 13);
  EXPECT_EQ(again.LastLine(), "owned item=13") << again.out;
  EXPECT_EQ(Profile(device.uid)["Purchases"], nlohmann::json::array({"13"}));

  const GameResult worn = Wear(device, 13);
  EXPECT_EQ(worn.exit_code, 0) << worn.out;
  EXPECT_EQ(worn.LastLine(), "ok item=13 Glass=1 shown=\"Glass 1 Sun\" cards=1");
}

// Short of either currency: refused with "ForDNot", nothing is deducted or stored.
TEST_F(StoreWithServer, ShortOfFishOrOfDiamondsIsRefusedAndPaysNothing) {
  const scenes::CatalogEntry& glasses = Product(13);
  struct Case {
    const char* name;
    int fish, diamonds;
  };
  const Case cases[] = {
      {"one fish short", glasses.fish - 1, glasses.diamonds + 10},
      {"one diamond short", glasses.fish + 500, glasses.diamonds - 1},
  };
  Device device;
  ASSERT_NO_FATAL_FAILURE(SignUp(device, "short"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Seed(device.uid, c.fish, c.diamonds));
    const GameResult r = Buy(device, 13);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(r.LastErrLine(), "error key=\"ForDNot\" fish=" + std::to_string(c.fish) +
                            " diamonds=" + std::to_string(c.diamonds) + " pending=0");
    const nlohmann::json stored = Profile(device.uid);
    EXPECT_EQ(stored["Fish"], c.fish);
    EXPECT_EQ(stored["Diamond"], c.diamonds);
    EXPECT_EQ(stored["Purchases"], nlohmann::json::array());
  }
}

// A free product sells even with an empty purse; earlier purchases are kept.
TEST_F(StoreWithServer, AFreeProductSellsWithAnEmptyPurse) {
  const scenes::CatalogEntry& gift = Product(9);
  ASSERT_EQ(gift.fish, 0);
  ASSERT_EQ(gift.diamonds, 0);
  Device device;
  ASSERT_NO_FATAL_FAILURE(SignUp(device, "free"));
  ASSERT_NO_FATAL_FAILURE(Seed(device.uid, 0, 0, {"11"}));
  const GameResult r = Buy(device, 9);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.LastLine(), OkLine(9, 0, 0, "11,9"));
  EXPECT_EQ(Profile(device.uid)["Purchases"], nlohmann::json::array({"11", "9"}));
}

TEST_F(StoreWithServer, SignedOutBuyingAsksToSignInAndReadsNoProfile) {
  Device device;  // no account on this device
  const long reads_before = DocumentReads();
  const GameResult r = Buy(device, 11);
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_EQ(r.LastErrLine().rfind("error key=\"no account is signed in", 0), 0u) << r.LastErrLine();
  EXPECT_NE(r.LastErrLine().find("sign in first: scripts/play --bot signin"), std::string::npos) << r.LastErrLine();
  EXPECT_EQ(DocumentReads(), reads_before);
}

// The bag lists duplicates as two cards, skips purchases it cannot show, and
// a tapped card puts its item on and stores it for the next start.
TEST_F(StoreWithServer, TheBagPutsOnAnOwnedBoatAndSkipsPurchasesItCannotShow) {
  Device device;
  ASSERT_NO_FATAL_FAILURE(SignUp(device, "bag"));
  ASSERT_NO_FATAL_FAILURE(Seed(device.uid, 10, 0, {"3", "not a number", "3", "99", "19"}));

  const GameResult boat = Wear(device, 3);
  EXPECT_EQ(boat.exit_code, 0) << boat.out;
  EXPECT_EQ(boat.LastLine(), "ok item=3 boat=3 shown=\"Boat 6 Golden\" cards=3");

  const GameResult cloth = Wear(device, 19);
  EXPECT_EQ(cloth.LastLine(), "ok item=19 Cloth=7 shown=\"Body2\" cards=3") << cloth.out;

  const GameResult unowned = Wear(device, 13);
  EXPECT_EQ(unowned.exit_code, 1);
  EXPECT_EQ(unowned.LastErrLine(), "error key=\"item 13 is not in the bag\"") << unowned.err;

  // The profile is untouched by showing the bag.
  EXPECT_EQ(Profile(device.uid)["Purchases"], nlohmann::json::array({"3", "not a number", "3", "99", "19"}));
}

}  // namespace
