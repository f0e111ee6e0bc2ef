#pragma once
// Starts the real vorkan-server on an ephemeral loopback port, on a chosen
// data folder or a fresh temporary one, and ends it by its pid.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

namespace integration_test {

using test_support::TempFolder;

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
  // Keeps what the server writes on stderr (see Errors()) instead of passing
  // it to the test's own.
  bool keep_errors = false;
};

// Flags that every server started from then on gets for its data folder,
// unless its own flags name a --store: how a test binary runs its servers on
// another store (the PostgreSQL one).
using StoreFlags = std::function<std::vector<std::string>(const std::filesystem::path& data)>;
void SetStoreFlags(StoreFlags flags);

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
  // "http://HOST:PORT" of its /metrics (on its own address); empty when unknown.
  const std::string& MetricsUrl() const { return metrics_url_; }
  const std::string& Problem() const { return problem_; }
  const std::filesystem::path& DataFolder() const { return data_; }
  // The server's pid while it runs, else -1.
  pid_t Pid() const { return pid_; }

  // Ends the server: SIGTERM, then SIGKILL when it has not ended within the
  // stop timeout. Does nothing once it has ended.
  void Stop();
  // Kills the server at once with SIGKILL and reaps it (a crash).
  void KillNow();
  // Sends the server a signal and returns at once.
  void Signal(int signal);
  // Waits up to timeout for the server to end by itself and reaps it; its
  // wait status, or nullopt when it is still running.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  // What the server has written on stderr so far (with keep_errors).
  std::string Errors() const;
  // The rest of the first line starting with `prefix` that the server printed
  // up to its "listening on" line (such as "relay on "); empty when none.
  std::string StartLine(const std::string& prefix) const;

  // The server binary: $VORKAN_SERVER_BIN, else the build's apps folder.
  static std::string BinaryPath();

 private:
  void Start(std::vector<std::string> args);
  void End(bool graceful);
  void JoinDrains();

  ServerOptions options_;
  std::optional<TempFolder> fresh_data_;
  std::filesystem::path data_;
  std::mutex end_mutex_;
  pid_t pid_ = -1;
  std::string base_url_;
  std::string metrics_url_;
  std::string problem_;
  std::string start_output_;  // the lines up to "listening on"'s
  std::thread drain_;
  std::thread error_drain_;
  mutable std::mutex errors_mutex_;
  std::string errors_;
};

}  // namespace integration_test
