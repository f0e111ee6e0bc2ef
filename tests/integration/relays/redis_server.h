#pragma once
// A Redis of a test's own, on a Unix socket in a temporary folder: no TCP
// port, no persistence, killed with the object.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/server/relay/child_process.h"
#include "tests/support/temp_folder.h"

namespace integration_test {

inline constexpr const char* kRedisServer = "/usr/bin/redis-server";

class RedisServer {
 public:
  RedisServer() {
    if (!Installed()) return;
    process_ = std::make_unique<vorkan::relay_test::ChildProcess>(
        kRedisServer, std::vector<std::string>{"--port", "0", "--unixsocket", Socket(), "--save", "", "--appendonly",
                                               "no", "--dir", folder_.path().string()});
    // Ready once the socket answers.
    for (int i = 0; i < 200 && !std::filesystem::exists(Socket()); ++i) ::usleep(25000);
  }
  static bool Installed() { return ::access(kRedisServer, X_OK) == 0; }
  bool Running() const { return process_ && std::filesystem::exists(Socket()); }
  std::string Socket() const { return (folder_.path() / "redis.sock").string(); }
  std::string Address() const { return "unix:" + Socket(); }
  void KillNow() { process_.reset(); }

 private:
  test_support::TempFolder folder_{"vorkan-redis"};
  std::unique_ptr<vorkan::relay_test::ChildProcess> process_;
};

}  // namespace integration_test
