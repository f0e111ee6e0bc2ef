/*
 * Starts a server binary as a child process, learns its address from what it prints, and ends and
 * reaps it. The constructor assembles the arguments and Start() reads standard output until the
 * "listening on" line; from then on a thread empties that pipe, and a second one collects standard
 * error when asked to. Stop, KillNow and the destructor all lead to End(), which signals, reaps
 * and then settles the threads. pid_ is the shared state: it is positive only while there is a
 * child to reap, and end_mutex_ keeps signalling and reaping apart.
 */
#include "tests/integration/support/server_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "tests/integration/support/process.h"

namespace integration_test {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);
// Also the wait for a server that closed its output before it printed its address.
constexpr auto kKillTimeout = std::chrono::seconds(10);
// Output kept for the problem text of a server that did not start.
constexpr std::size_t kKeptOutput = 2048;
// Output read before the "listening on" line, at most.
constexpr std::size_t kMaxStartOutput = 1 << 20;
const std::string kListening = "listening on ";
const std::string kMetrics = "metrics on ";

// Shared by the whole binary and read by each ServerProcess constructor; an empty function adds no
// flags.
StoreFlags store_flags;

// Waits for `pid` to end, up to `timeout`; its wait status when it was reaped.
std::optional<int> Reap(pid_t pid, std::chrono::milliseconds timeout) {
  // Polls every 10 ms, since waitpid has no timeout of its own. The deadline is checked after
  // waitpid, so even a timeout of zero looks once.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return 0;  // not a child any more: nothing is left to wait for
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    ::poll(nullptr, 0, 10);
  }
}

// Decodes a raw wait status, not an exit code: on Linux 256 reads "exit code 1" and 9 reads
// "signal 9".
std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// The end of `text`, at most kKeptOutput bytes.
std::string Tail(const std::string& text) {
  return text.size() <= kKeptOutput ? text : "..." + text.substr(text.size() - kKeptOutput);
}

}  // namespace

void SetStoreFlags(StoreFlags flags) { store_flags = std::move(flags); }

std::string ServerProcess::BinaryPath() {
  if (const char* path = std::getenv("VORKAN_SERVER_BIN"); path && *path) return path;
  return std::string(VORKAN_BIN_DIR) + "/vorkan-server/vorkan-server";
}

ServerProcess::ServerProcess(ServerOptions options) : options_(std::move(options)) {
  if (options_.data.empty()) {
    // A member, so the folder outlives the destructor's Stop() and is removed after the server has
    // ended.
    fresh_data_.emplace();
    data_ = fresh_data_->path();
  } else {
    data_ = options_.data;
  }
  const std::string binary = options_.binary.empty() ? BinaryPath() : options_.binary;
  // Port 0 lets the kernel pick a free port, so servers running side by side do not collide; the
  // real port comes from the "listening on" line.
  std::vector<std::string> args = {binary, "--listen", "127.0.0.1:0", "--data", data_.string()};
  if (options_.dev_google) args.push_back("--dev-google");
  const bool own_store = std::find(options_.flags.begin(), options_.flags.end(), "--store") != options_.flags.end();
  if (store_flags && !own_store) {
    const std::vector<std::string> flags = store_flags(data_);
    args.insert(args.end(), flags.begin(), flags.end());
  }
  // Both spellings count, "--threads 2" as two words and "--threads=2" as one; rfind at position 0
  // is a prefix test.
  const bool own_threads = std::any_of(options_.flags.begin(), options_.flags.end(), [](const std::string& flag) {
    return flag == "--threads" || flag.rfind("--threads=", 0) == 0;
  });
  if (!own_threads) args.insert(args.end(), {"--threads", "4"});
  args.insert(args.end(), options_.flags.begin(), options_.flags.end());
  Start(std::move(args));
  if (!problem_.empty()) std::cerr << "vorkan-server did not start: " << problem_ << "\n";
}

// On success base_url_ is set and drain_ is running; on failure problem_ is set and base_url_
// stays empty.
void ServerProcess::Start(std::vector<std::string> args) {
  const std::string& binary = args.front();
  if (::access(binary.c_str(), X_OK) != 0) {
    problem_ = "server binary not found: " + binary;
    return;
  }
  const Spawned child = Spawn(binary, {args.begin() + 1, args.end()}, {},
                              options_.keep_errors ? ErrorOutput::kSeparate : ErrorOutput::kInherited);
  if (child.pid < 0) {
    problem_ = "the server could not be started (pipe or fork failed)";
    return;
  }
  pid_ = child.pid;
  if (child.err >= 0) {
    // Started before the wait for the address: a server that filled the standard error pipe would
    // block and never print it. The thread owns the descriptor and closes it.
    error_drain_ = std::thread([this, fd = child.err] {
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        // Taken after read() returns, so Errors() is not held up while the server is silent.
        std::lock_guard lock(errors_mutex_);
        errors_.append(buffer, static_cast<std::size_t>(n));
      }
      ::close(fd);
    });
  }

  // Everything up to the "listening on" line, within the start time.
  const int fd = child.out;
  // One deadline for the whole loop, so a server that keeps printing other lines cannot extend its
  // start time.
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  std::string text;
  std::size_t line_start = 0;
  std::string address;
  bool ended = false;
  while (address.empty() && text.size() < kMaxStartOutput) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check, which decides whether to
    // go on.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      ended = true;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
    // Only complete lines are examined. If "listening on 127.0" arrives first and ".0.1:4000" with
    // its newline later, line_start stays put until the newline is there. The step also runs after
    // the match, leaving line_start just past the "listening on" line.
    for (std::size_t end; address.empty() && (end = text.find('\n', line_start)) != std::string::npos;
         line_start = end + 1) {
      if (text.compare(line_start, kListening.size(), kListening) == 0)
        address = text.substr(line_start + kListening.size(), end - line_start - kListening.size());
    }
  }

  if (!address.empty()) {
    base_url_ = "http://" + address;
    // Includes the "listening on" line itself with its newline, which StartLine() relies on to
    // find the end of a line.
    start_output_ = text.substr(0, line_start);
    // The metrics address comes on the next line, written with the first.
    if (const auto end = text.find('\n', line_start);
        end != std::string::npos && text.compare(line_start, kMetrics.size(), kMetrics) == 0)
      metrics_url_ = "http://" + text.substr(line_start + kMetrics.size(), end - line_start - kMetrics.size());
    // Later output is read and dropped so that the server never blocks on a
    // full pipe nor gets SIGPIPE.
    drain_ = std::thread([fd] {
      char buffer[4096];
      while (::read(fd, buffer, sizeof buffer) > 0) {
      }
      ::close(fd);
    });
    return;
  }
  if (ended) {
    // The server closed its output: it has ended or is ending.
    const auto status = Reap(pid_, kKillTimeout);
    if (status) {
      // Already reaped: clearing the pid keeps End() below from signalling a number the system may
      // have given to another process.
      pid_ = -1;
      problem_ = "the server ended (" + DescribeStatus(*status) + ") before it printed '" + kListening + "HOST:PORT'";
    } else {
      problem_ = "the server closed its output before it printed '" + kListening + "HOST:PORT'";
    }
  } else if (text.size() >= kMaxStartOutput) {
    problem_ = "the server printed " + std::to_string(text.size()) + " bytes but no '" + kListening + "HOST:PORT' line";
  } else {
    problem_ =
        "no '" + kListening + "HOST:PORT' line from the server within " + std::to_string(kStartTimeout.count()) + " s";
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty()) problem_ += "; its output: '" + Tail(text) + "'";
  // Kills what may still run and joins the error thread once the server is reaped, so the errors
  // read below are complete.
  End(false);
  ::close(fd);
  if (const std::string errors = Errors(); !errors.empty()) problem_ += "; its errors: '" + Tail(errors) + "'";
}

ServerProcess::~ServerProcess() { Stop(); }

void ServerProcess::Stop() { End(true); }

void ServerProcess::KillNow() { End(false); }

void ServerProcess::Signal(int signal) {
  // Keeps another thread from reaping the server between the check and the kill, after which the
  // pid could belong to another process.
  std::lock_guard lock(end_mutex_);
  if (pid_ > 0) ::kill(pid_, signal);
}

// Holds end_mutex_ during the wait, so Stop(), KillNow() and Signal() from other threads wait too.
// A server that never started or was reaped before also gives nullopt.
std::optional<int> ServerProcess::WaitForExit(std::chrono::milliseconds timeout) {
  std::lock_guard lock(end_mutex_);
  if (pid_ <= 0) return std::nullopt;
  const auto status = Reap(pid_, timeout);
  if (status) {
    pid_ = -1;
    JoinDrains();
  }
  return status;
}

std::string ServerProcess::StartLine(const std::string& prefix) const {
  for (std::size_t at = 0, end; (end = start_output_.find('\n', at)) != std::string::npos; at = end + 1)
    if (start_output_.compare(at, prefix.size(), prefix) == 0)
      return start_output_.substr(at + prefix.size(), end - at - prefix.size());
  return {};
}

std::string ServerProcess::Errors() const {
  std::lock_guard lock(errors_mutex_);
  return errors_;
}

// May be called repeatedly: once the server is reaped, pid_ is -1 and the threads are no longer
// joinable, so nothing is left to do.
void ServerProcess::End(bool graceful) {
  std::lock_guard lock(end_mutex_);
  if (pid_ > 0) {
    const pid_t pid = pid_;
    std::optional<int> status;
    if (graceful) {
      ::kill(pid, SIGTERM);
      status = Reap(pid, options_.stop_timeout);
    }
    // Reached at once when not graceful, otherwise only after SIGTERM went unanswered for the
    // whole stop timeout.
    if (!status) {
      ::kill(pid, SIGKILL);
      status = Reap(pid, kKillTimeout);
    }
    if (status) {
      // Has to be set before JoinDrains(), which decides by pid_ whether joining can finish.
      pid_ = -1;
    } else {
      std::cerr << "vorkan-server " << pid << " did not end after SIGKILL\n";
    }
  }
  JoinDrains();
}

// Called with end_mutex_ held. A server that was not reaped may keep its pipes open, and joining
// would then block for as long as it lives.
void ServerProcess::JoinDrains() {
  // The drains end at the end of the output, which comes with the server's.
  for (std::thread* drain : {&drain_, &error_drain_}) {
    if (!drain->joinable()) continue;
    if (pid_ <= 0) {
      drain->join();
    } else {
      drain->detach();
    }
  }
}

}  // namespace integration_test
