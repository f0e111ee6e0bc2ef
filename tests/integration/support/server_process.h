#pragma once
// Starts the real vorkan-server on an ephemeral loopback port, on a chosen
// data folder or a fresh temporary one, and ends it by its pid.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/cloud/temp_folder.h"

namespace vorkan::it {

using cloud::testing::TempFolder;

struct ServerOptions {
  // The data folder; empty: a fresh temporary one, removed with the server.
  std::filesystem::path data{};
  // Adds --dev-google (the local issuer of Google-style ID tokens).
  bool dev_google = false;
  // Further flags, after --listen and --data. The server gets "--threads 4"
  // unless these name their own --threads.
  std::vector<std::string> flags{};
  // The server binary; empty: ServerProcess::BinaryPath().
  std::string binary{};
  // How long Stop() waits after SIGTERM before it sends SIGKILL.
  std::chrono::milliseconds stop_timeout = std::chrono::seconds(10);
  // Collects the server's standard error for Errors() instead of passing it
  // on to the test's own.
  bool keep_errors = false;
};

class ServerProcess {
 public:
  // Starts the server and waits (bounded) for its "listening on HOST:PORT"
  // line. Never throws for a server that does not start: BaseUrl() is then
  // empty and Problem() says why.
  explicit ServerProcess(ServerOptions options = {});
  // Stop().
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // "http://HOST:PORT"; empty when the server did not start (see Problem()).
  const std::string& BaseUrl() const { return base_url_; }
  const std::string& Problem() const { return problem_; }
  const std::filesystem::path& DataFolder() const { return data_; }
  // The server's pid while it runs, else -1.
  pid_t Pid() const { return pid_; }
  // What the server wrote to its standard error so far (keep_errors);
  // everything once it has ended.
  std::string Errors() const;

  // Ends the server: SIGTERM, then SIGKILL when it has not ended within the
  // stop timeout. Does nothing once it has ended.
  void Stop();
  // Kills the server at once with SIGKILL and reaps it (a crash).
  void KillNow();

  // The server binary: $VORKAN_SERVER_BIN, else the build's apps folder.
  static std::string BinaryPath();

 private:
  void Start(std::vector<std::string> args);
  void End(bool graceful);

  ServerOptions options_;
  std::optional<TempFolder> fresh_data_;
  std::filesystem::path data_;
  std::mutex end_mutex_;
  pid_t pid_ = -1;
  std::string base_url_;
  std::string problem_;
  std::thread drain_;
  // Shared with the thread that reads them, which may outlive this object
  // when the server never ends.
  struct CollectedErrors {
    std::mutex mutex;
    std::string text;
  };
  std::shared_ptr<CollectedErrors> errors_ = std::make_shared<CollectedErrors>();
  std::thread errors_drain_;
};

}  // namespace vorkan::it
