#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/cloud/temp_folder.h"

namespace vorkan::test {

// A temporary folder removed with its contents on destruction.
using TempDir = cloud::testing::TempFolder;

// The real vorkan-server binary started on an ephemeral loopback port.
class ServerProcess {
 public:
  // Starts the server with --listen 127.0.0.1:0, --data data_dir and extra
  // flags, and waits (bounded) for its "listening on" line.
  ServerProcess(const std::filesystem::path& data_dir, std::vector<std::string> extra_flags = {});
  // Stops the server (SIGTERM, then SIGKILL when it does not end in time).
  ~ServerProcess();

  // "http://127.0.0.1:<port>".
  const std::string& base_url() const { return base_url_; }
  // Kills the server at once with SIGKILL and reaps it.
  void kill_now();

 private:
  pid_t pid_ = -1;
  std::string base_url_;
};

// The admin key the tests write into their key file.
inline constexpr const char* kTestAdminKey = "test-admin-key-0123456789abcdef";

// Writes kTestAdminKey to a file in dir and returns the flag pair for it.
std::vector<std::string> admin_key_flags(const std::filesystem::path& dir);

}  // namespace vorkan::test
