/*
 * Runs a program for a test and reads its output as lines under a deadline. Bytes read but not yet
 * returned wait in pending_, so each LineAfter or LinesUntil call goes on where the last one
 * stopped, and lines it passed over are gone for later calls. KillNow, which the destructor also
 * runs, sets pid_ and out_ to -1, so a later Signal or second KillNow does nothing.
 */
#include "tests/server/relay/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/integration/support/process.h"

namespace vorkan::relay_test {

std::string AppPath(const std::string& name) { return integration_test::AppBinary(name); }

ChildProcess::ChildProcess(const std::string& binary, const std::vector<std::string>& args) {
  auto child = integration_test::Spawn(binary, args, {}, integration_test::ErrorOutput::kInherited);
  pid_ = child.pid;
  out_ = child.out;
}

ChildProcess::~ChildProcess() { KillNow(); }

std::string ChildProcess::LineAfter(const std::string& prefix, std::chrono::milliseconds limit) {
  auto lines = LinesUntil(prefix, limit);
  // After a timeout the last line can be an unrelated one, so the prefix is tested again.
  if (lines.empty() || lines.back().rfind(prefix, 0) != 0) return {};
  return lines.back().substr(prefix.size());
}

std::vector<std::string> ChildProcess::LinesUntil(const std::string& last, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<std::string> lines;
  for (;;) {
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      lines.push_back(pending_.substr(0, end));
      pending_.erase(0, end + 1);
      if (lines.back().rfind(last, 0) == 0) return lines;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (out_ < 0 || left.count() <= 0) return lines;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[1024];
    ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n <= 0) {
      ::close(out_);
      // End of output or a read error: the next pass returns at once instead of waiting out the
      // limit.
      out_ = -1;
      continue;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

void ChildProcess::KillNow() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  if (out_ >= 0) ::close(out_);
  out_ = -1;
}

}  // namespace vorkan::relay_test
