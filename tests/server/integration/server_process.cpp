/*
 * Starts the server binary as a child process, learns its address from the first line it prints,
 * and ends it again. The constructor forks with the child's standard output on a pipe and returns
 * once the "listening on" line has come, so the URL is usable from then on. The destructor and
 * kill_now share pid_, where a value of -1 means that there is no child left to end.
 */
#include "tests/server/integration/server_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace vorkan::test {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kStopTimeout = std::chrono::seconds(10);

// Waits for the child to end, up to timeout; true when it was reaped.
bool reap(pid_t pid, std::chrono::milliseconds timeout) {
  // Checks every 10 ms without blocking, because waitpid itself has no time limit.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    ::poll(nullptr, 0, 10);
  }
  return false;
}

}  // namespace

ServerProcess::ServerProcess(const std::filesystem::path& data_dir, std::vector<std::string> extra_flags) {
  // Port 0 lets the system pick a free port, so servers of parallel tests do not collide. The
  // extra flags come after these.
  std::vector<std::string> args = {std::string(VORKAN_BIN_DIR) + "/vorkan-server/vorkan-server",
                                   "--listen", "127.0.0.1:0", "--data", data_dir.string(), "--threads", "4"};
  args.insert(args.end(), extra_flags.begin(), extra_flags.end());
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    // The pointers refer to the strings in args, which live until execv replaces the process.
    // execv needs the null pointer at the end.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    // Waits in slices of 100 ms so that the deadline is checked even when the child prints
    // nothing.
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    auto n = ::read(out[0], buf, sizeof buf);
    // Zero means that the write end is closed, for example because the child exited early; waiting
    // longer would bring nothing.
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  const std::string prefix = "listening on ";
  if (line.rfind(prefix, 0) != 0 || line.find('\n') == std::string::npos) {
    // The destructor does not run for an object whose constructor throws, so the child has to be
    // ended here.
    kill_now();
    throw std::runtime_error("the server did not start: '" + line + "'");
  }
  base_url_ = "http://" + line.substr(prefix.size(), line.find('\n') - prefix.size());
}

ServerProcess::~ServerProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!reap(pid_, kStopTimeout)) kill_now();
}

void ServerProcess::kill_now() {
  // The guard matters: kill with -1 would signal every process the user may signal, and 0 the
  // whole process group.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  reap(pid_, kStopTimeout);
  pid_ = -1;
}

std::vector<std::string> admin_key_flags(const std::filesystem::path& dir) {
  auto file = dir / "admin.key";
  // The temporary stream is closed at the end of this statement, so the key is on disk before the
  // flags are returned.
  std::ofstream(file) << kTestAdminKey << "\n";
  return {"--admin-key-file", file.string()};
}

}  // namespace vorkan::test
