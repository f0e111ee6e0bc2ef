#pragma once
// A real vorkan-server with an admin key file for the tests of the gift
// cards, exports and short IDs, and the calls the tests make beside the
// binaries under test.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/shell/records.h"
#include "platform/cloud/url.h"
#include "tests/integration/support/accounts.h"
#include "tests/integration/support/process.h"
#include "tests/integration/support/server_process.h"
#include "tests/integration/support/http_client.h"
#include "tests/integration/support/players.h"

namespace integration_test {

using integration_test::AppBinary;
using integration_test::ProcessResult;
using integration_test::RunProcess;

class ExtrasServerTest : public testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<integration_test::ServerProcess>(
        integration_test::ServerOptions{.data = dir.path() / "data", .flags = flags});
    http = std::make_unique<integration_test::HttpClient>(server->BaseUrl());
  }
  void TearDown() override {
    http.reset();
    server.reset();
  }

  std::string KeyFile() const { return key.Path().string(); }
  std::string Admin() const { return "Admin " + key.Key(); }

  // /db/ path of `segments`, each percent-encoded.
  static std::string DbPath(const std::vector<std::string>& segments) { return cloud::DocumentUrl("", segments); }

  // Runs vorkan-admin against this server; `args` follow the server and key flags.
  ProcessResult RunAdmin(std::vector<std::string> args, bool with_key = true) {
    std::vector<std::string> all = {"--server", server->BaseUrl()};
    if (with_key) all.insert(all.end(), {"--admin-key-file", KeyFile()});
    all.insert(all.end(), args.begin(), args.end());
    return RunProcess(AppBinary("vorkan-admin"), all);
  }

  // A signed-up account with the profile a sign-up writes (short ID already set).
  struct Account {
    integration_test::Player player;
    std::string password = "secret-pass";
  };
  Account SignUpWithProfile(const std::string& tag, char16_t gender = u'M') {
    Account account;
    account.player = integration_test::sign_up(*http, tag);
    User u;
    u.ID = account.player.uid;
    u.Name = "Player " + tag;
    u.Email = account.player.email;
    u.IsThereAvatar = true;
    u.Avatar = 1;
    u.AccountType = "Vorkan";
    u.Gender = gender;
    u.Level = 1;
    u.Fish = 250;
    u.Diamond = 5;
    u.uID = "1" + std::to_string(100000000 + (counter_++));  // a placeholder short ID keeps the menu from drawing one
    auto reply = http->put(DbPath({"User", u.ID}), json::Write(u), integration_test::bearer(account.player.id_token));
    EXPECT_EQ(reply.status, 200) << reply.body;
    return account;
  }

  // The profile stored for `uid`, read with the admin key.
  std::optional<User> StoredProfile(const std::string& uid) {
    auto reply = http->get(DbPath({"User", uid}), Admin());
    if (reply.status != 200) return std::nullopt;
    return json::ReadOrNone<User>(reply.body);
  }

  integration_test::TempFolder dir;
  integration_test::AdminKeyFile key;
  std::vector<std::string> flags = key.Flags();
  std::unique_ptr<integration_test::ServerProcess> server;
  std::unique_ptr<integration_test::HttpClient> http;

 private:
  int counter_ = 0;
};

}  // namespace integration_test
