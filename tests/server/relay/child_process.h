#pragma once
// A child process of a test (the relay binary, a scripted relay client): the
// line it prints that starts with a given prefix, and a kill by its pid.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vorkan::relay_test {

class ChildProcess {
 public:
  ChildProcess(const std::string& binary, const std::vector<std::string>& args);
  ~ChildProcess();  // KillNow()
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The rest of the first output line starting with `prefix` (earlier lines
  // are skipped), waiting up to `limit`; empty when none came.
  std::string LineAfter(const std::string& prefix, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Every line from here up to and including the first that starts with
  // `last`, waiting up to `limit`; what came, when that line did not.
  std::vector<std::string> LinesUntil(const std::string& last, std::chrono::milliseconds limit);
  // SIGKILL and reap.
  void KillNow();
  // Sends a signal and returns at once.
  void Signal(int signal);
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
};

// The binary of a test helper or app built beside the tests.
std::string AppPath(const std::string& name);

}  // namespace vorkan::relay_test
