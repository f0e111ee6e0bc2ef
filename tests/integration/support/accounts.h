#pragma once
// Accounts for tests against the real server: fresh e-mail addresses, an
// admin key file, and the result lines the game's account bots print.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace integration_test {

// A fresh e-mail address for each call (unique across processes too).
std::string UniqueEmail(const std::string& tag);

// A random admin key written to "admin.key" (owner-only) in a fresh folder.
class AdminKeyFile {
 public:
  AdminKeyFile();
  const std::string& Key() const { return key_; }
  std::filesystem::path Path() const { return folder_.path() / "admin.key"; }
  // The server flags that read it.
  std::vector<std::string> Flags() const { return {"--admin-key-file", Path().string()}; }

 private:
  test_support::TempFolder folder_;
  std::string key_;
};

// The fields of an account bot's "ok uid=..." line.
struct OkLine {
  std::string uid, short_id, type, name;
  int fish = -1, diamonds = -1, country = -1, avatar = -1;
  char gender = '?';
};
std::optional<OkLine> ParseOk(const std::string& line);

// The user id of an "ok uid=<id> ..." line; empty when there is none.
std::string UidOf(const std::string& line);

// The result line of a bot that failed with `key`.
std::string ErrorLine(const std::string& key);

}  // namespace integration_test
