#include "tests/integration/support/server_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace vorkan::it {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr auto kStopTimeout = std::chrono::seconds(5);

// Reads one line from `fd` within the time left; "" on timeout or end.
std::string ReadLine(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string line;
  while (line.size() < 4096) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n <= 0) return "";
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

}  // namespace

std::string ServerProcess::BinaryPath() {
  if (const char* path = std::getenv("VORKAN_SERVER_BIN"); path && *path) return path;
  return std::string(VORKAN_BIN_DIR) + "/vorkan-server/vorkan-server";
}

ServerProcess::ServerProcess(std::vector<std::string> extra_flags) {
  std::string binary = BinaryPath();
  if (::access(binary.c_str(), X_OK) != 0) {
    problem_ = "server binary not found: " + binary;
    return;
  }
  std::vector<std::string> args = {binary, "--listen", "127.0.0.1:0", "--data", data_.path().string(), "--dev-google"};
  args.insert(args.end(), extra_flags.begin(), extra_flags.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (::pipe(out) != 0) {
    problem_ = "pipe failed";
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  if (pid_ < 0) {
    ::close(out[0]);
    problem_ = "fork failed";
    return;
  }
  std::string line = ReadLine(out[0], std::chrono::steady_clock::now() + kStartTimeout);
  // Later output is read and dropped so the server never blocks or gets SIGPIPE.
  int fd = out[0];
  drain_ = std::thread([fd] {
    char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
  });
  const std::string prefix = "listening on ";
  if (line.rfind(prefix, 0) != 0) {
    problem_ = "unexpected first line from the server: '" + line + "'";
    return;
  }
  base_url_ = "http://" + line.substr(prefix.size());
}

ServerProcess::~ServerProcess() {
  Stop();
  if (drain_.joinable()) drain_.join();
}

void ServerProcess::Stop() {
  if (pid_ <= 0) return;
  int pid = pid_;
  pid_ = -1;
  ::kill(pid, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace vorkan::it
