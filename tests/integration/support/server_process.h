#pragma once
// Starts the real vorkan-server on an ephemeral loopback port with a fresh
// data folder, and ends it by its pid.

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/cloud/temp_folder.h"

namespace vorkan::it {

using cloud::testing::TempFolder;

class ServerProcess {
 public:
  // Starts the server with `extra_flags` added to --listen/--data/--dev-google
  // and waits (bounded) for its "listening on HOST:PORT" line.
  explicit ServerProcess(std::vector<std::string> extra_flags = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // "http://HOST:PORT"; empty when the server did not start (see Problem()).
  const std::string& BaseUrl() const { return base_url_; }
  const std::string& Problem() const { return problem_; }
  const std::filesystem::path& DataFolder() const { return data_.path(); }

  // Ends the server (SIGTERM, then SIGKILL after a bounded wait).
  void Stop();

  // The server binary: $VORKAN_SERVER_BIN, else the build's apps folder.
  static std::string BinaryPath();

 private:
  TempFolder data_;
  int pid_ = -1;
  std::string base_url_;
  std::string problem_;
  std::thread drain_;
};

}  // namespace vorkan::it
