/*
 * Starts a program as a child process, gathers its two output streams through pipes until both
 * close or a deadline passes, and returns the text with the exit code. RunProcess does the work
 * and fills a ProcessResult, which can split the output into lines; AppBinary supplies the path to
 * start. Calls share no state, and each one waits for its child before it returns.
 */
#pragma once
// Runs a real binary of the build (vorkan, vorkan-admin) with arguments and
// extra environment, collects its stdout and stderr, and ends it by its pid
// when it outlives a bounded time.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace extras_it {

struct ProcessResult {
  // Also stays -1 if a pipe or the fork fails or a signal ends the program. A failed execv shows
  // as 127.
  int exit_code = -1;  // -1 when it did not end by itself in time
  std::string out, err;
  // The lines of stdout.
  std::vector<std::string> OutLines() const {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < out.size()) {
      auto end = out.find('\n', at);
      // A last line without a line end still counts. "a\n\nb" gives "a", "" and "b", while a final
      // line end adds no empty line.
      if (end == std::string::npos) end = out.size();
      lines.push_back(out.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
};

// The binary `name` of the build's apps folder (apps/<name>/<name>).
inline std::string AppBinary(const std::string& name) { return std::string(VORKAN_BIN_DIR) + "/" + name + "/" + name; }

inline ProcessResult RunProcess(const std::string& binary, const std::vector<std::string>& args,
                                const std::vector<std::pair<std::string, std::string>>& env = {},
                                std::chrono::seconds limit = std::chrono::seconds(90)) {
  ProcessResult result;
  int out[2], err[2];
  // O_CLOEXEC closes the original pipe ends when the program starts. The copies made by dup2 lack
  // that flag and stay open as its output.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return result;
  std::vector<std::string> argv_text = {binary};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (const auto& [name, value] : env) {
      // An empty value removes the variable instead of setting it to an empty text.
      if (value.empty()) {
        ::unsetenv(name.c_str());
      } else {
        ::setenv(name.c_str(), value.c_str(), 1);
      }
    }
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(err[0]);
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  bool timed_out = false;
  // Both pipes are watched together, because a child blocked on one full pipe would never finish
  // the other.
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    // Waits at most 500 ms at a time; a timeout or an interrupted call goes back to check the
    // deadline.
    if (::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 500))) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up counts as readable, so that the read below can see the end of the stream and
      // close it.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the other stream can go on alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  // The kill must come before waitpid, which would otherwise wait for a child that is still
  // running.
  if (timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace extras_it
