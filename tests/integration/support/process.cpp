/*
 * Runs a program as a child process and captures what it prints. Spawn forks, wires the child's
 * output to pipes and hands back the read ends; RunProcess drains those until they close or time
 * runs out, then reaps the child and turns its end into an exit code. The line helpers split the
 * captured text afterwards.
 */
#include "tests/integration/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace integration_test {

namespace {

// Keeps empty lines in the middle but adds none for a final newline: "a\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    auto end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string LastLineOf(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t at = text.rfind('\n');
  return at == std::string::npos ? text : text.substr(at + 1);
}

}  // namespace

std::vector<std::string> ProcessResult::OutLines() const { return LinesOf(out); }
std::vector<std::string> ProcessResult::ErrLines() const { return LinesOf(err); }
std::string ProcessResult::LastLine() const { return LastLineOf(out); }
std::string ProcessResult::LastErrLine() const { return LastLineOf(err); }

std::string AppBinary(const std::string& name) { return std::string(VORKAN_BIN_DIR) + "/" + name + "/" + name; }

std::string GameBinary() {
  // A variable that is set but empty counts as unset.
  if (const char* path = std::getenv("VORKAN_GAME_BIN"); path && *path) return path;
  return AppBinary("vorkan");
}

Spawned Spawn(const std::string& binary, const std::vector<std::string>& args,
              const std::vector<std::pair<std::string, std::string>>& env, ErrorOutput errors) {
  const bool separate = errors == ErrorOutput::kSeparate;
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  // Close-on-exec keeps the raw pipe ends out of the new program; the copies made by dup2 do not
  // carry the flag, so its output streams survive.
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  if (separate && ::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return {};
  }
  std::vector<std::string> argv_text = {binary};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    if (errors == ErrorOutput::kSeparate) {
      ::dup2(err[1], STDERR_FILENO);
    } else if (errors == ErrorOutput::kMerged) {
      ::dup2(out[1], STDERR_FILENO);
    } else if (errors == ErrorOutput::kDropped) {
      if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) ::dup2(null, STDERR_FILENO);
    }
    for (const auto& [name, value] : env) {
      // An empty value removes the variable from the child's environment instead of setting it to
      // "".
      if (value.empty()) {
        ::unsetenv(name.c_str());
      } else {
        ::setenv(name.c_str(), value.c_str(), 1);
      }
    }
    std::vector<char*> argv;
    // execv wants mutable, null-terminated strings and a null pointer at the end, hence pointers
    // into the local copy argv_text.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent must drop its write ends, or its reads would never see end of file after the child
  // exits.
  if (separate) ::close(err[1]);
  if (pid < 0) {
    ::close(out[0]);
    if (separate) ::close(err[0]);
    return {};
  }
  return {pid, out[0], separate ? err[0] : -1};
}

ProcessResult RunProcess(const std::string& binary, const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env, std::chrono::seconds limit,
                         ErrorOutput errors) {
  ProcessResult result;
  const bool separate = errors == ErrorOutput::kSeparate;
  // Checked up front so that a missing binary yields a readable message in the stream the caller
  // inspects for errors.
  if (::access(binary.c_str(), X_OK) != 0) {
    (separate ? result.err : result.out) = "binary not found: " + binary;
    return result;
  }
  const Spawned child = Spawn(binary, args, env, errors);
  if (child.pid < 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  const int count = separate ? 2 : 1;
  int open = count;
  bool timed_out = false;
  // Both pipes are drained in the same loop, since a child blocked on one full pipe could
  // otherwise never finish the other.
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    // Waits at most 500 ms at a time; a timeout or an interrupted poll just goes back to the
    // deadline check.
    if (::poll(fds, count, static_cast<int>(std::min<long long>(left.count(), 500))) <= 0) continue;
    for (int i = 0; i < count; ++i) {
      // A hang-up also leads to a read, which returns the remaining data first and then 0 for end
      // of file.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll ignores negative descriptors, so the closed stream drops out while the other is
        // still read.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (int i = 0; i < count; ++i)
    if (fds[i].fd >= 0) ::close(fds[i].fd);
  // The kill comes before waitpid, which would otherwise block on a child that is still running.
  if (timed_out) ::kill(child.pid, SIGKILL);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  // -2 means the time limit was hit and -1 that the child did not exit normally, for example
  // through a signal; 127 can mean that execv failed.
  result.exit_code = timed_out ? -2 : (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return result;
}

}  // namespace integration_test
