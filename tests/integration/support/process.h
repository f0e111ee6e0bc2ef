#pragma once
// Runs a real binary of the build (vorkan, vorkan-admin) with arguments and
// extra environment, collects what it prints, and ends it by its pid when it
// outlives a bounded time.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace integration_test {

// Where the binary's standard error goes.
enum class ErrorOutput {
  kSeparate,  // collected apart, in `err`
  kMerged,    // into `out`, in the order printed
  kDropped,   // to /dev/null
  kInherited, // where the test's own goes
};

// A started child: its pid (-1 when it did not start) and the read ends of
// its output pipes (-1 when not piped).
struct Spawned {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

// Starts `binary` with `args`, its standard output on a close-on-exec pipe
// (so that no other child started meanwhile holds it open), its standard
// error as `errors` says; each `env` pair is set in its environment (an
// empty value removes the name).
Spawned Spawn(const std::string& binary, const std::vector<std::string>& args,
              const std::vector<std::pair<std::string, std::string>>& env, ErrorOutput errors);

struct ProcessResult {
  // The exit code; -2 when it did not end by itself in time, -1 when it did
  // not start or ended by a signal.
  int exit_code = -1;
  std::string out, err;
  // The lines of `out`.
  std::vector<std::string> OutLines() const;
  // The lines of `err` (collected apart only).
  std::vector<std::string> ErrLines() const;
  // The last line of `out`: a bot's result line (its ok line; with the
  // standard error merged, also its error line).
  std::string LastLine() const;
  // The last line of `err`: a failed bot's error line when collected apart.
  std::string LastErrLine() const;
};

// The binary `name` of the build's apps folder (apps/<name>/<name>).
std::string AppBinary(const std::string& name);
// The game binary: $VORKAN_GAME_BIN, else the build's.
std::string GameBinary();

// Runs `binary` with `args`; each `env` pair is set in its environment (an
// empty value removes the name).
ProcessResult RunProcess(const std::string& binary, const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env = {},
                         std::chrono::seconds limit = std::chrono::seconds(90),
                         ErrorOutput errors = ErrorOutput::kSeparate);

}  // namespace integration_test
