// Accounts of the real game against the real vorkan-server: the game's
// account bots tap the real sign-up, sign-in and settings windows; the
// records they leave are read back with the server's admin key.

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
#include <regex>
#include <sstream>

#include "platform/cloud/cloud_clients.h"
#include "tests/platform/cloud/integration/server_process.h"

namespace {

using cloud::testing::ServerProcess;
using cloud::testing::TempFolder;
using namespace std::chrono_literals;

constexpr auto kGameTimeout = 90s;  // longest run of one game
constexpr auto kCallTimeout = 15s;  // longest admin read

constexpr const char* kEmailInUse = "The email address is already in use by another account.";
constexpr const char* kWrongPassword = "The password is invalid or the user does not have a password.";
constexpr const char* kNoUser =
    "There is no user record corresponding to this identifier. The user may have been deleted.";

struct GameResult {
  int exit_code = -1;
  std::string output;  // everything the game printed
  // The last line printed: a bot's result line.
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

// Runs the game with `args` and collects its standard output; a game that
// runs past the bound is ended by its pid.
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
    ::dup2(out[1], STDERR_FILENO);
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
  return tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(n++) + "@river.test";
}

std::string RandomKey() {
  std::random_device device;
  std::string key;
  for (int i = 0; i < 32; ++i) key += "0123456789abcdef"[device() % 16];
  return key;
}

// The fields of a bot's "ok uid=..." line.
struct OkLine {
  std::string uid, short_id, type, name;
  int fish = -1, diamonds = -1, country = -1, avatar = -1;
  char gender = '?';
};

std::optional<OkLine> ParseOk(const std::string& line) {
  static const std::regex form(
      R"re(ok uid=(\S+) uID=(\S*) fish=(-?\d+) diamonds=(-?\d+) type=(\S*) gender=([MF?]) country=(-?\d+) avatar=(-?\d+) name="(.*)")re");
  std::smatch m;
  if (!std::regex_match(line, m, form)) return std::nullopt;
  return OkLine{m[1], m[2], m[5], m[9], std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[7]), std::stoi(m[8]), m[6].str()[0]};
}

std::string ErrorLine(const std::string& key) { return "error key=\"" + key + "\""; }

// One device: its own data folder (stored settings and credentials).
struct Device {
  TempFolder data;
};

class Accounts : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    key_folder_ = new TempFolder();
    admin_key_ = RandomKey();
    const auto key_file = key_folder_->path() / "admin.key";
    std::ofstream(key_file) << admin_key_ << "\n";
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

  GameResult Game(const Device& device, std::vector<std::string> args) {
    std::vector<std::string> all = {"--headless", "--data", device.data.path().string(), "--server",
                                    server_->BaseUrl()};
    all.insert(all.end(), args.begin(), args.end());
    return RunGame(all);
  }
  GameResult Bot(const Device& device, std::vector<std::string> args) {
    args.insert(args.begin(), "--bot");
    return Game(device, std::move(args));
  }
  GameResult SignUp(const Device& device, const std::string& email, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"signup", "--email", email, "--password", "river-boat-7", "--name", "Omar"};
    args.insert(args.end(), more.begin(), more.end());
    return Bot(device, args);
  }
  GameResult SignIn(const Device& device, const std::string& email, const std::string& password = "river-boat-7") {
    return Bot(device, {"signin", "--email", email, "--password", password});
  }

  // The raw text stored at `path`, absent when none is.
  std::optional<std::string> StoredText(const std::string& path) {
    auto read = admin_->Store()->Root().Child(path).Read();
    EXPECT_TRUE(read.Wait(kCallTimeout)) << path;
    if (!read.IsCompletedSuccessfully()) {
      ADD_FAILURE() << "read of " << path << " failed: " << read.Error();
      return std::nullopt;
    }
    return read.Result();
  }
  // The stored settings of `device` as JSON (an object; empty when no file).
  static nlohmann::json Settings(const Device& device) {
    std::ifstream in(device.data.path() / "settings.json");
    if (!in) return nlohmann::json::object();
    return nlohmann::json::parse(in, nullptr, false);
  }

  static ServerProcess* server_;
  static TempFolder* key_folder_;
  static std::string admin_key_;
  TempFolder admin_data_;
  std::unique_ptr<cloud::CloudClients> admin_;
};

ServerProcess* Accounts::server_ = nullptr;
TempFolder* Accounts::key_folder_ = nullptr;
std::string Accounts::admin_key_;

TEST_F(Accounts, SignUpStoresTheNewProfileWithItsKeysInOrderAndAShortId) {
  Device phone;
  const std::string email = UniqueEmail("signup");
  const GameResult r = SignUp(phone, email, {"--female", "--country", "5", "--avatar", "3"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto ok = ParseOk(r.Line());
  ASSERT_TRUE(ok) << r.Line();
  EXPECT_EQ(ok->fish, 250);
  EXPECT_EQ(ok->diamonds, 5);
  EXPECT_EQ(ok->type, "Vorkan");
  EXPECT_EQ(ok->gender, 'F');
  EXPECT_EQ(ok->country, 5);
  EXPECT_EQ(ok->avatar, 3);
  EXPECT_EQ(ok->name, "Omar");
  EXPECT_TRUE(std::regex_match(ok->short_id, std::regex("[1-8][0-8]{9}"))) << ok->short_id;

  const auto text = StoredText("User/" + ok->uid);
  ASSERT_TRUE(text.has_value());
  const auto stored = nlohmann::ordered_json::parse(*text);
  std::vector<std::string> keys;
  for (const auto& item : stored.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"ID", "uID", "Name", "Email", "IsThereAvatar", "Avatar", "AccountType",
                                            "Gender", "Country", "Level", "Fish", "Diamond", "Emerald", "Purchases",
                                            "FriendsRequsts", "Friends", "NumberOfWins", "ProbabilityOfWin", "Wins",
                                            "Lose", "InvitePlayers", "Gifts"}));
  EXPECT_EQ(stored["ID"], ok->uid);
  EXPECT_EQ(stored["uID"], ok->short_id);
  EXPECT_EQ(stored["Email"], email);
  EXPECT_EQ(stored["Gender"], 70);
  EXPECT_EQ(stored["Level"], 1);
  EXPECT_EQ(stored["IsThereAvatar"], true);
  EXPECT_EQ(stored["InvitePlayers"], nlohmann::ordered_json::parse(R"({"ID":"","InviteTime":""})"));
  EXPECT_EQ(StoredText("UIDs/" + ok->short_id), std::optional<std::string>(R"({"OrignalID":")" + ok->uid + "\"}"));
}

TEST_F(Accounts, ASecondSignUpWithTheSameAddressIsRefusedWithTheServicesText) {
  const std::string email = UniqueEmail("twice");
  Device first, second;
  ASSERT_EQ(SignUp(first, email).exit_code, 0);
  const GameResult again = SignUp(second, email);
  EXPECT_EQ(again.Line(), ErrorLine(kEmailInUse)) << again.output;
  EXPECT_EQ(again.exit_code, 1);
}

TEST_F(Accounts, SignUpFormsThatTheServiceOrTheGameRefuse) {
  const struct {
    std::vector<std::string> args;
    std::string key;
  } cases[] = {
      {{"signup", "--email", "not-an-address", "--password", "river-boat-7", "--name", "Omar"},
       "The email address is badly formatted."},
      {{"signup", "--email", UniqueEmail("nopass"), "--password", "", "--name", "Omar"},
       "A password must be provided."},
      {{"signup", "--email", "", "--password", "river-boat-7", "--name", "Omar"}, "An email address must be provided."},
      {{"signup", "--email", UniqueEmail("noname"), "--password", "river-boat-7", "--name", ""}, "name"},
  };
  for (const auto& c : cases) {
    Device phone;
    const GameResult r = Bot(phone, c.args);
    EXPECT_EQ(r.Line(), ErrorLine(c.key)) << r.output;
  }
}

TEST_F(Accounts, SignInOnAnotherDeviceShowsTheStoredProfile) {
  const std::string email = UniqueEmail("signin");
  Device phone, tablet;
  const GameResult created = SignUp(phone, email, {"--country", "7", "--avatar", "12"});
  ASSERT_EQ(created.exit_code, 0) << created.output;
  const auto signed_up = ParseOk(created.Line());
  ASSERT_TRUE(signed_up) << created.Line();

  const GameResult r = SignIn(tablet, email);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto signed_in = ParseOk(r.Line());
  ASSERT_TRUE(signed_in) << r.Line();
  EXPECT_EQ(signed_in->uid, signed_up->uid);
  EXPECT_EQ(signed_in->short_id, signed_up->short_id);  // assigned once, kept
  EXPECT_EQ(signed_in->gender, 'M');
  EXPECT_EQ(signed_in->country, 7);
  EXPECT_EQ(signed_in->avatar, 12);
  EXPECT_EQ(signed_in->name, "Omar");
  EXPECT_EQ(signed_in->fish, 250);
}

TEST_F(Accounts, RefusedSignInsShowTheServicesText) {
  const std::string email = UniqueEmail("refused");
  Device phone;
  ASSERT_EQ(SignUp(phone, email).exit_code, 0);
  Device other;
  EXPECT_EQ(SignIn(other, email, "wrong-password").Line(), ErrorLine(kWrongPassword));
  EXPECT_EQ(SignIn(other, UniqueEmail("nobody")).Line(), ErrorLine(kNoUser));
  // Still signed out: the right password works afterwards.
  EXPECT_EQ(SignIn(other, email).exit_code, 0);
}

TEST_F(Accounts, SignOutForgetsTheAccountAndEveryStoredSetting) {
  const std::string email = UniqueEmail("signout");
  Device phone;
  const GameResult created = SignUp(phone, email);
  ASSERT_EQ(created.exit_code, 0) << created.output;
  const auto ok = ParseOk(created.Line());
  ASSERT_TRUE(ok);

  // Settings a player would have made: control mode, gender, voice recorder.
  {
    nlohmann::json settings = Settings(phone);
    settings["Mode"] = {{"t", "i"}, {"v", 2}};
    settings["Gender"] = {{"t", "i"}, {"v", 1}};
    settings["Recorder"] = {{"t", "i"}, {"v", 1}};
    std::ofstream(phone.data.path() / "settings.json") << settings.dump();
  }
  EXPECT_EQ(SignUp(phone, UniqueEmail("while-signed-in")).Line(),
            ErrorLine("an account is signed in already: " + ok->uid));
  // That run read the settings and kept them.
  const nlohmann::json before = Settings(phone);
  ASSERT_TRUE(before.contains("Mode") && before.contains("Recorder")) << before.dump();
  EXPECT_EQ(before["Gender"]["v"], 1) << before.dump();

  const GameResult out = Bot(phone, {"signout"});
  EXPECT_EQ(out.Line(), "ok uid=" + ok->uid + " signed out") << out.output;
  const nlohmann::json after = Settings(phone);
  EXPECT_FALSE(after.contains("Mode")) << after.dump();
  EXPECT_FALSE(after.contains("Recorder")) << after.dump();
  // The menu that opens after sign-out stores the character's default gender again.
  EXPECT_TRUE(!after.contains("Gender") || after["Gender"]["v"] == 0) << after.dump();

  EXPECT_EQ(Bot(phone, {"signout"}).Line(), ErrorLine("no account is signed in"));
  const GameResult back = SignIn(phone, email);
  ASSERT_EQ(back.exit_code, 0) << back.output;
  EXPECT_EQ(ParseOk(back.Line())->uid, ok->uid);
}

TEST_F(Accounts, GoogleSignUpCompletesAProfileOfTypeGoogle) {
  const std::string email = UniqueEmail("google");
  Device phone;
  const GameResult r = Bot(phone, {"signup", "--google", "--email", email, "--name", "Nahr", "--avatar", "4"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const auto ok = ParseOk(r.Line());
  ASSERT_TRUE(ok) << r.Line();
  EXPECT_EQ(ok->type, "Google");
  EXPECT_EQ(ok->name, "Nahr");
  EXPECT_EQ(ok->avatar, 4);
  const auto stored = nlohmann::json::parse(StoredText("User/" + ok->uid).value_or("{}"));
  EXPECT_EQ(stored["Email"], email);
  EXPECT_EQ(stored["AccountType"], "Google");
}

TEST_F(Accounts, ThePlainHeadlessGameWalksToTheMenuWithoutErrorsSignedOutAndSignedIn) {
  Device phone;
  const auto walk = [&](const char* state) {
    const GameResult r = Game(phone, {"--seconds", "15"});
    EXPECT_EQ(r.exit_code, 0) << state << "\n" << r.output;
    EXPECT_NE(r.output.find("vorkan: scene \"SinglePlayer\""), std::string::npos) << state << "\n" << r.output;
    EXPECT_NE(r.output.find("vorkan: stopped after 15.0 s in scene \"SinglePlayer\""), std::string::npos)
        << state << "\n" << r.output;
    EXPECT_EQ(r.output.find("[Error]"), std::string::npos) << state << "\n" << r.output;
    return r;
  };
  walk("signed out");
  const GameResult created = SignUp(phone, UniqueEmail("walk"));
  ASSERT_EQ(created.exit_code, 0) << created.output;
  const GameResult signed_in = walk("signed in");
  // The menu found the signed-in account (its user id is logged at start).
  EXPECT_NE(signed_in.output.find("[Info] " + ParseOk(created.Line())->uid), std::string::npos) << signed_in.output;
}

}  // namespace
