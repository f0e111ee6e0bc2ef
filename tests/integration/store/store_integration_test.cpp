// The store and the bag of the real game against the real vorkan-server: each
// case signs a player up with the game's sign-up bot, gives the stored
// profile its purse with the server's admin key, and buys or puts items on
// with the game's store bots, which tap the real menu buttons.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "game/scenes/store_catalog.h"
#include "platform/cloud/cloud_clients.h"
#include "platform/cloud/url.h"
#include "tests/platform/cloud/integration/server_process.h"

namespace {

using cloud::testing::ServerProcess;
using cloud::testing::TempFolder;
using namespace std::chrono_literals;

constexpr auto kGameTimeout = 90s;   // longest run of one bot
constexpr auto kCallTimeout = 15s;   // longest admin read or write

struct GameResult {
  int exit_code = -1;
  std::string output;  // everything the game printed
  // The last line printed: the bot's result line.
  std::string Line() const {
    std::string text = output;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t at = text.rfind('\n');
    return at == std::string::npos ? text : text.substr(at + 1);
  }
};

std::string GameBinary() {
  if (const char* path = std::getenv("VORKAN_GAME_BIN"); path && *path) return path;
  return std::string(VORKAN_BIN_DIR) + "/vorkan/vorkan";
}

// Runs the game with `args`, collects its standard output, and ends it by
// its pid when it runs past the bound.
GameResult RunGame(std::vector<std::string> args) {
  GameResult result;
  const std::string binary = GameBinary();
  if (::access(binary.c_str(), X_OK) != 0) {
    result.output = "game binary not found: " + binary;
    return result;
  }
  args.insert(args.begin(), binary);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  if (pid < 0) {
    ::close(out[0]);
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + kGameTimeout;
  bool timed_out = false;
  char buffer[4096];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  if (timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exit_code = timed_out ? -2 : (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return result;
}

std::string UniqueEmail(const std::string& tag) {
  static std::atomic<int> n{0};
  return tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(n++) + "@example.test";
}

std::string RandomKey() {
  std::random_device device;
  std::string key;
  for (int i = 0; i < 32; ++i) key += "0123456789abcdef"[device() % 16];
  return key;
}

const scenes::CatalogEntry& Product(int item) {
  for (const scenes::CatalogEntry& e : scenes::StoreCatalog())
    if (e.item == item) return e;
  throw std::invalid_argument("item not on sale: " + std::to_string(item));
}

// One game installation: its own data folder (credentials and stored settings).
struct Device {
  TempFolder data;
  std::string uid;
};

class StoreWithServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    key_folder_ = new TempFolder;
    admin_key_ = RandomKey();
    const auto key_file = key_folder_->path() / "admin.key";
    std::ofstream(key_file) << admin_key_ << "\n";
    ::chmod(key_file.c_str(), 0600);
    server_ = new ServerProcess({"--admin-key-file", key_file.string()});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    delete key_folder_;
    key_folder_ = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(server_->BaseUrl().empty()) << server_->Problem();
    admin_ = std::make_unique<cloud::CloudClients>(
        cloud::CloudClientOptions{server_->BaseUrl(), admin_data_.path(), admin_key_, {}});
  }

  GameResult Game(const Device& device, std::vector<std::string> bot_args) {
    std::vector<std::string> args = {"--headless", "--data", device.data.path().string(), "--server",
                                     server_->BaseUrl(), "--bot"};
    args.insert(args.end(), bot_args.begin(), bot_args.end());
    return RunGame(args);
  }
  GameResult Buy(const Device& device, int item) { return Game(device, {"buy", "--item", std::to_string(item)}); }
  GameResult Wear(const Device& device, int item) { return Game(device, {"wear", "--item", std::to_string(item)}); }

  // A new player signed up through the game's sign-up form on `device`.
  void SignUp(Device& device, const std::string& tag) {
    const GameResult r = Game(device, {"signup", "--email", UniqueEmail(tag), "--password", "river-boat-7", "--name", tag});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string line = r.Line();
    ASSERT_EQ(line.rfind("ok uid=", 0), 0u) << line;
    device.uid = line.substr(7, line.find(' ', 7) - 7);
    ASSERT_FALSE(device.uid.empty()) << line;
  }

  nlohmann::json Profile(const std::string& uid) {
    auto read = admin_->Store()->Root().Child("User/" + uid).Read();
    EXPECT_TRUE(read.Wait(kCallTimeout));
    if (!read.IsCompletedSuccessfully() || !read.Result()) {
      ADD_FAILURE() << "no profile for " << uid << ": " << read.Error();
      return nlohmann::json::object();
    }
    return nlohmann::json::parse(*read.Result());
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
    request.url = cloud::JoinUrl(server_->BaseUrl(), "/metrics");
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

  static ServerProcess* server_;
  static TempFolder* key_folder_;
  static std::string admin_key_;
  TempFolder admin_data_;
  std::unique_ptr<cloud::CloudClients> admin_;
};

ServerProcess* StoreWithServer::server_ = nullptr;
TempFolder* StoreWithServer::key_folder_ = nullptr;
std::string StoreWithServer::admin_key_;

std::string OkLine(int item, int fish, int diamonds, const std::string& purchases) {
  return "ok item=" + std::to_string(item) + " fish=" + std::to_string(fish) + " diamonds=" +
         std::to_string(diamonds) + " button=disabled purchases=" + purchases;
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
  EXPECT_EQ(bought.exit_code, 0) << bought.output;
  EXPECT_GT(DocumentReads(), reads_before);  // the purchase was settled on a profile read from the server
  EXPECT_EQ(bought.Line(), OkLine(13, 0, 0, "13"));
  const nlohmann::json stored = Profile(device.uid);
  EXPECT_EQ(stored["Fish"], 0);
  EXPECT_EQ(stored["Diamond"], 0);
  EXPECT_EQ(stored["Purchases"], nlohmann::json::array({"13"}));

  // A later game marks the item as owned from the loaded profile.
  const GameResult again = Buy(device, 13);
  EXPECT_EQ(again.Line(), "owned item=13") << again.output;
  EXPECT_EQ(Profile(device.uid)["Purchases"], nlohmann::json::array({"13"}));

  const GameResult worn = Wear(device, 13);
  EXPECT_EQ(worn.exit_code, 0) << worn.output;
  EXPECT_EQ(worn.Line(), "ok item=13 Glass=1 shown=\"Glass 1 Sun\" cards=1");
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
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_EQ(r.Line(), "error key=\"ForDNot\" fish=" + std::to_string(c.fish) +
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
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.Line(), OkLine(9, 0, 0, "11,9"));
  EXPECT_EQ(Profile(device.uid)["Purchases"], nlohmann::json::array({"11", "9"}));
}

TEST_F(StoreWithServer, SignedOutBuyingAsksToSignInAndReadsNoProfile) {
  Device device;  // no account on this device
  const long reads_before = DocumentReads();
  const GameResult r = Buy(device, 11);
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_EQ(r.Line(), "error key=\"ShouldSignIn\" pending=0");
  EXPECT_EQ(DocumentReads(), reads_before);
}

// The bag lists duplicates as two cards, skips purchases it cannot show, and
// a tapped card puts its item on and stores it for the next start.
TEST_F(StoreWithServer, TheBagPutsOnAnOwnedBoatAndSkipsPurchasesItCannotShow) {
  Device device;
  ASSERT_NO_FATAL_FAILURE(SignUp(device, "bag"));
  ASSERT_NO_FATAL_FAILURE(Seed(device.uid, 10, 0, {"3", "not a number", "3", "99", "19"}));

  const GameResult boat = Wear(device, 3);
  EXPECT_EQ(boat.exit_code, 0) << boat.output;
  EXPECT_EQ(boat.Line(), "ok item=3 boat=3 shown=\"Boat 6 Golden\" cards=3");

  const GameResult cloth = Wear(device, 19);
  EXPECT_EQ(cloth.Line(), "ok item=19 Cloth=7 shown=\"Body2\" cards=3") << cloth.output;

  const GameResult unowned = Wear(device, 13);
  EXPECT_EQ(unowned.exit_code, 1);
  EXPECT_EQ(unowned.Line(), "error key=\"item 13 is not in the bag\"") << unowned.output;

  // The profile is untouched by showing the bag.
  EXPECT_EQ(Profile(device.uid)["Purchases"], nlohmann::json::array({"3", "not a number", "3", "99", "19"}));
}

}  // namespace
