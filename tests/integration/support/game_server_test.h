#pragma once
// A suite's own real vorkan-server with an admin key file, cloud clients that
// call it with the admin key, and runs of the real game against it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/cloud_clients.h"
#include "tests/integration/support/accounts.h"
#include "tests/integration/support/process.h"
#include "tests/integration/support/server_process.h"

namespace integration_test {

inline constexpr auto kGameTimeout = std::chrono::seconds(90);  // longest run of one game
inline constexpr auto kCallTimeout = std::chrono::seconds(15);  // longest admin read or write

// One game installation: its own data folder (credentials and stored settings).
struct Device {
  TempFolder data;
  std::string uid;  // the account signed up on it, for tests that keep it
};

class GameServerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { StartServer({}, true); }
  // The suite's server with its admin key and `extra` flags (such as a relay's).
  static void StartServer(const std::vector<std::string>& extra, bool dev_google = false) {
    key_ = new AdminKeyFile;
    std::vector<std::string> flags = key_->Flags();
    flags.insert(flags.end(), extra.begin(), extra.end());
    server_ = new ServerProcess({.dev_google = dev_google, .flags = flags});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    delete key_;
    key_ = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(server_->BaseUrl().empty()) << server_->Problem();
    admin_ = std::make_unique<cloud::CloudClients>(
        cloud::CloudClientOptions{server_->BaseUrl(), admin_data_.path(), key_->Key(), {}});
  }

  // Runs the headless game on `device` against the suite's server.
  ProcessResult Game(const Device& device, std::vector<std::string> args) const {
    std::vector<std::string> all = {"--headless", "--data", device.data.path().string(), "--server",
                                    server_->BaseUrl()};
    all.insert(all.end(), args.begin(), args.end());
    return RunProcess(GameBinary(), all, {}, kGameTimeout, game_errors_);
  }
  // Runs the game's bot `args[0]` with the rest of `args` as its flags.
  ProcessResult Bot(const Device& device, std::vector<std::string> args) const {
    args.insert(args.begin(), "--bot");
    return Game(device, std::move(args));
  }

  // The raw text stored at `path` (read with the admin key), absent when none is.
  std::optional<std::string> StoredText(const std::string& path) {
    auto read = admin_->Store()->Root().Child(path).Read();
    EXPECT_TRUE(read.Wait(kCallTimeout)) << path;
    if (!read.IsCompletedSuccessfully()) {
      ADD_FAILURE() << "read of " << path << " failed: " << read.Error();
      return std::nullopt;
    }
    return read.Result();
  }

  // Where the game's standard error goes.
  ErrorOutput game_errors_ = ErrorOutput::kMerged;
  inline static ServerProcess* server_ = nullptr;
  inline static AdminKeyFile* key_ = nullptr;
  TempFolder admin_data_;
  std::unique_ptr<cloud::CloudClients> admin_;
};

}  // namespace integration_test
