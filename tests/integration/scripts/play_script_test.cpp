// scripts/play as a newcomer meets it: the README's examples run as written,
// in the order printed, in a copy of the repository's root whose build
// folder is this build (VORKAN_PLAY_BUILD: nothing is set up or built) and
// whose data folder is fresh. Each scripts/play starts the local server for
// as long as it needs one; `scripts/play --server` keeps it up until Ctrl-C,
// and every other scripts/play and vorkan-admin uses that server. Relative
// paths are taken from the caller's folder. A build that fails is shown with
// its failing output.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/integration/support/process.h"
#include "tests/support/read_text.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using integration_test::ErrorOutput;
using integration_test::ProcessResult;
using Env = std::vector<std::pair<std::string, std::string>>;

constexpr auto kCommandLimit = std::chrono::seconds(240);  // the longest one example may take (a whole race)
constexpr auto kServerStartLimit = std::chrono::seconds(30);

using test_support::ReadText;

// The command lines of the code blocks of `text` between the headings
// `from` and `to` (a line ending in a backslash goes on in the next one).
// Lines that are no command (a program's printed answer) are left out.
std::vector<std::string> Commands(const std::string& text, const std::string& from, const std::string& to) {
  std::vector<std::string> out;
  const std::size_t begin = text.find(from);
  const std::size_t end = to.empty() ? text.size() : text.find(to, begin);
  bool in_block = false;
  std::string pending;
  std::size_t at = begin;
  while (at < end) {
    std::size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(at, eol - at);
    at = eol + 1;
    if (line.rfind("```", 0) == 0) {
      in_block = !in_block;
      continue;
    }
    if (!in_block) continue;
    if (!pending.empty() || line.rfind("scripts/", 0) == 0 || line.rfind("build/", 0) == 0) {
      const bool goes_on = !line.empty() && line.back() == '\\';
      pending += goes_on ? line.substr(0, line.size() - 1) : line;
      if (!goes_on) {
        out.push_back(pending);
        pending.clear();
      }
    }
  }
  return out;
}

// A copy of the repository's root: its scripts, this build as build/release,
// a fresh data folder and home.
class PlaySandbox {
 public:
  PlaySandbox() {
    fs::create_directory_symlink(fs::path(VORKAN_SOURCE_DIR) / "scripts", root() / "scripts");
    fs::create_directories(root() / "build");
    fs::create_directory_symlink(VORKAN_BUILD_DIR, root() / "build" / "release");
    fs::create_directories(root() / "home");
  }
  const fs::path& root() const { return folder_.path(); }
  fs::path Data() const { return root() / "data"; }
  Env Environment() const {
    return {{"VORKAN_PLAY_BUILD", "build/release"}, {"VORKAN_DATA", Data().string()}, {"VORKAN_SERVER", ""},
            {"XDG_DATA_HOME", ""}, {"HOME", (root() / "home").string()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  }
  // Runs `command` with bash in the root, bounded in time (the whole line, as
  // a user types it there: `a & b; wait` included).
  ProcessResult Run(const std::string& command) const {
    return integration_test::RunProcess("/bin/bash", {"-c", "cd '" + root().string() + "' || exit 1\n" + command}, Environment(),
                                  kCommandLimit, ErrorOutput::kSeparate);
  }

 private:
  test_support::TempFolder folder_{"vorkan-play"};
};

// A scripts/play in the background (`scripts/play --server` until it is
// stopped with Ctrl-C, SIGINT), read until it tells `ready`.
class BackgroundServer {
 public:
  BackgroundServer(const PlaySandbox& box, const std::string& command, const std::string& ready = "serving until Ctrl-C")
      : box_(box) {
    spawned_ = integration_test::Spawn("/bin/bash", {"-c", "cd '" + box.root().string() + "' && exec " + command},
                                 box.Environment(), ErrorOutput::kSeparate);
    WaitFor(ready);
  }
  // Reads what it tells until `text` (bounded); true when it came.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kServerStartLimit;
    while (spawned_.pid > 0 && told_.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (!ReadSome(200)) break;
    }
    return told_.find(text) != std::string::npos;
  }
  // Waits (bounded) for it to end by itself; its exit code, -1 when it did not.
  int Ended() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(spawned_.pid, &status, WNOHANG) == spawned_.pid) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ReadSome(100);
    }
    return -1;
  }
  ~BackgroundServer() {
    if (spawned_.pid > 0 && !ended_) Interrupt();
    // Whatever happened, no server of this test outlives it.
    const std::string holder = ReadText(box_.Data() / "server" / "vorkan-server.lock");
    if (!holder.empty()) ::kill(static_cast<pid_t>(std::stol(holder)), SIGKILL);
    if (spawned_.out >= 0) ::close(spawned_.out);
    if (spawned_.err >= 0) ::close(spawned_.err);
  }
  bool Serving() const { return told_.find("serving until Ctrl-C") != std::string::npos; }
  const std::string& Told() const { return told_; }
  // Ctrl-C; the exit code (-1 when it did not end within the limit and was killed).
  int Interrupt() {
    ::kill(spawned_.pid, SIGINT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(spawned_.pid, &status, WNOHANG) == spawned_.pid) {
        ended_ = true;
        while (ReadSome(100)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ReadSome(100);
    }
    ::kill(spawned_.pid, SIGKILL);
    ::waitpid(spawned_.pid, &status, 0);
    ended_ = true;
    return -1;
  }

 private:
  // Reads what the script told on stderr within `ms`; false at its end.
  bool ReadSome(int ms) {
    pollfd p{spawned_.err, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return true;
    char buffer[4096];
    const ssize_t n = ::read(spawned_.err, buffer, sizeof buffer);
    if (n <= 0) return false;
    told_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  const PlaySandbox& box_;
  integration_test::Spawned spawned_;
  std::string told_;
  bool ended_ = false;
};

bool IsServeOnly(const std::string& command) { return command.rfind("scripts/play --server", 0) == 0; }

TEST(PlayScript, TheReadmesExamplesWorkAsWrittenInTheOrderPrinted) {
  PlaySandbox box;
  const std::string readme = ReadText(fs::path(VORKAN_SOURCE_DIR) / "README.md");
  const std::vector<std::string> commands = Commands(readme, "## Playing", "## Layout");
  ASSERT_GE(commands.size(), 10u) << "the README's examples were not found";

  // Top to bottom in one terminal: `scripts/play --server` (for a terminal
  // of its own) is not needed, each scripts/play starts the local server
  // for as long as it needs one.
  bool signed_up = false;
  std::string seed_7_run;  // the first run of seed 7 the README shows
  for (const std::string& command : commands) {
    if (IsServeOnly(command)) continue;
    SCOPED_TRACE(command);
    const ProcessResult r = box.Run(command);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const bool plays = command.find("--help") == std::string::npos;
    if (plays) EXPECT_NE(r.err.find("play: local server at http://127.0.0.1:"), std::string::npos) << r.err;
    if (plays && command.find("--admin") == std::string::npos && command.find("--screenshot") == std::string::npos)
      EXPECT_NE(r.err.find("play: running headless (no display)"), std::string::npos) << r.err;
    // A bot ends with its result line, unless a screenshot ends the game first (and is there).
    if (command.find("--exit-after-screenshot") != std::string::npos) {
      EXPECT_TRUE(fs::exists(box.root() / "run.png")) << r.out;
      EXPECT_NE(r.err.find("vorkan: screenshot written to " + (box.root() / "run.png").string()), std::string::npos)
          << r.err;
    } else if (command.find("--bot ") != std::string::npos) {
      EXPECT_TRUE(r.LastLine().rfind("ok ", 0) == 0 || r.LastLine().rfind("run: ", 0) == 0 ||
                  r.LastLine().rfind("race: result=", 0) == 0 ||
                  r.LastLine().rfind("watch-ad: kind=", 0) == 0)
          << r.out << r.err;
    }
    // A run plays in the game's data folder: credited once an account is signed in there.
    signed_up = signed_up || command.find("--bot signup") != std::string::npos;
    if (command.find("--bot run") != std::string::npos && command.find("--screenshot") == std::string::npos)
      EXPECT_NE(r.LastLine().find(signed_up ? " credited=yes " : " credited=no "), std::string::npos) << r.out;
    // The same seed plays the same run, signed in or not.
    if (command.rfind("scripts/play --bot run --seed 7 ", 0) == 0 && command.find("--screenshot") == std::string::npos) {
      const std::string run = r.LastLine().substr(0, r.LastLine().find(" credited="));
      if (seed_7_run.empty()) seed_7_run = run;
      EXPECT_EQ(run, seed_7_run);
    }
  }

  // The admin tool's README, while `scripts/play --server` runs as it says.
  std::optional<BackgroundServer> server;
  for (const std::string& command : commands)
    if (IsServeOnly(command)) server.emplace(box, command);
  ASSERT_TRUE(server) << "the README shows no `scripts/play --server`";
  ASSERT_TRUE(server->Serving()) << server->Told();
  const std::string admin_readme = ReadText(fs::path(VORKAN_SOURCE_DIR) / "apps/vorkan-admin/README.md");
  const std::vector<std::string> admin = Commands(admin_readme, "# vorkan-admin", "");
  ASSERT_EQ(admin.size(), 4u);
  for (const std::string& command : admin) {
    SCOPED_TRACE(command);
    const ProcessResult r = box.Run(command);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The command's printed answer in the README starts like the real one ("ok gift", "ok export", ...).
    const std::string verb = command.substr(command.find("vorkan-admin ") + 13);
    const std::string word = verb.substr(0, verb.find(' '));
    EXPECT_EQ(r.LastLine().rfind("ok " + word, 0), 0u) << r.out;
  }
  // Every other scripts/play uses it.
  const ProcessResult bot = box.Run("scripts/play --bot signout");
  EXPECT_NE(bot.err.find("play: using the local server at http://127.0.0.1:"), std::string::npos) << bot.err;

  EXPECT_EQ(server->Interrupt(), 0) << server->Told();
  EXPECT_NE(server->Told().find("stopping the local server"), std::string::npos) << server->Told();
}

TEST(PlayScript, RelativePathsAreTakenFromTheCallersFolderAndTheScreenshotsPathIsTold) {
  PlaySandbox box;
  const fs::path caller = box.root() / "somewhere";
  fs::create_directories(caller);
  const ProcessResult r = box.Run("cd somewhere && ../scripts/play --data player --bot run --seed 7 "
                                  "--screenshot shot.png --at 2 --exit-after-screenshot");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(fs::exists(caller / "shot.png")) << r.err;
  EXPECT_TRUE(fs::exists(caller / "player" / "settings.json")) << r.err;
  EXPECT_NE(r.err.find("vorkan: screenshot written to " + (caller / "shot.png").string()), std::string::npos) << r.err;
}

TEST(PlayScript, AGiftCodePutWithoutAServerNamesTheCommandThatStartsOne) {
  PlaySandbox box;
  const ProcessResult r = box.Run("build/release/apps/vorkan-admin/vorkan-admin gift put --code SUMMER --card-id VORKAN-GIFT-1");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("start the server first: scripts/play --server"), std::string::npos) << r.err;
}

TEST(PlayScript, ASecondServerIsNotStartedWhereOneRuns) {
  PlaySandbox box;
  BackgroundServer first(box, "scripts/play --server");
  ASSERT_TRUE(first.Serving()) << first.Told();
  EXPECT_NE(first.Told().find("play: operator console on http://127.0.0.1:"), std::string::npos) << first.Told();
  const ProcessResult second = box.Run("scripts/play --server");
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_NE(second.err.find("play: a local server already runs at http://127.0.0.1:"), std::string::npos) << second.err;
  EXPECT_EQ(first.Interrupt(), 0);
}

// True when something listens on the address the local server of `box` published.
bool LocalServerAnswers(const PlaySandbox& box) {
  std::string address = ReadText(box.Data() / "server" / "vorkan-server.address");
  if (address.empty()) return false;
  address = address.substr(0, address.find('\n'));
  const std::string host = address.substr(0, address.rfind(':')), port = address.substr(address.rfind(':') + 1);
  return integration_test::RunProcess("/bin/bash", {"-c", "exec 3<>/dev/tcp/" + host + "/" + port}).exit_code == 0;
}

TEST(PlayScript, TheServerAScriptStartedStaysUpWhileAnotherScriptsPlayUsesIt) {
  PlaySandbox box;
  fs::create_directories(box.Data() / "server");
  // Another scripts/play holds its share of the local server (as one does while its game runs).
  const int other = ::open((box.Data() / "server" / "play.users").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_SH), 0);

  BackgroundServer first(box, "scripts/play --seconds 1 --quiet", "stays up while another scripts/play uses it");
  ASSERT_TRUE(first.WaitFor("stays up while another scripts/play uses it")) << first.Told();
  EXPECT_TRUE(LocalServerAnswers(box)) << "the game ended, its server goes on";
  ::close(other);  // the other game ends
  EXPECT_EQ(first.Ended(), 0) << first.Told();
  EXPECT_FALSE(LocalServerAnswers(box)) << "then the server stops";
}

TEST(PlayScript, AFailingBuildIsShownWithItsFailingOutput) {
  // A project whose game does not compile, in place of the real one.
  test_support::TempFolder root("vorkan-play-build");
  fs::create_directory_symlink(fs::path(VORKAN_SOURCE_DIR) / "scripts", root.path() / "scripts");
  root.Write("CMakeLists.txt",
             "cmake_minimum_required(VERSION 3.25)\nproject(Broken CXX)\n"
             "add_executable(vorkan broken.cpp)\nadd_executable(vorkan-server fine.cpp)\n"
             "add_executable(vorkan-admin fine.cpp)\n");
  root.Write("broken.cpp", "int main() { return name_that_is_nowhere; }\n");
  root.Write("fine.cpp", "int main() { return 0; }\n");
  const ProcessResult r = integration_test::RunProcess(
      "/bin/bash", {"-c", "cd '" + root.path().string() + "' && scripts/play"},
      {{"VORKAN_PLAY_BUILD", ""}, {"VORKAN_DATA", (root.path() / "data").string()}}, kCommandLimit,
      ErrorOutput::kSeparate);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("build: building vorkan vorkan-server vorkan-admin"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("build: the build failed:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("name_that_is_nowhere"), std::string::npos) << "the compiler's message is shown: " << r.err;
}

}  // namespace
