// The server starter against stand-in servers (shell scripts that behave in
// one chosen way) and against the real vorkan-server.

#include "tests/integration/support/server_process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "tests/support/read_text.h"

namespace integration_test {
namespace {

using test_support::ReadText;

// A stand-in server: finds its --data folder, writes its arguments there
// (one a line, to "args") and then runs `body`.
class FakeServer {
 public:
  // The loop remembers the previous argument to find the one after --data, and leaves it in $data
  // for `body` to use. Arguments and pid are written before `body` runs, so both files are
  // complete once it prints its line. The execute permission is needed to pass the access check in
  // Start.
  explicit FakeServer(const std::string& body) {
    std::ofstream(Path()) << "#!/bin/sh\n"
                             "data=; prev=\n"
                             "for a in \"$@\"; do [ \"$prev\" = --data ] && data=$a; prev=$a; done\n"
                             "printf '%s\\n' \"$@\" > \"$data/args\"\n"
                             "echo $$ > \"$data/pid\"\n"
                          << body << "\n";
    ::chmod(Path().c_str(), 0700);
  }
  std::string Path() const { return (folder_.path() / "fake-server").string(); }

 private:
  TempFolder folder_;
};

// Waits (bounded) for `file` to exist.
bool AppearsSoon(const std::filesystem::path& file) {
  // 1000 rounds of 20 ms give about 20 seconds.
  for (int i = 0; i < 1000; ++i) {
    if (std::filesystem::exists(file)) return true;
    ::poll(nullptr, 0, 20);
  }
  return false;
}

// The lines of the stand-in's "args" file.
std::vector<std::string> ArgsOf(const ServerProcess& server) {
  std::vector<std::string> args;
  std::ifstream in(server.DataFolder() / "args");
  for (std::string line; std::getline(in, line);) args.push_back(line);
  return args;
}

// Signal 0 only asks whether the pid exists. A child that has ended but is not reaped still
// exists, so true also shows that it was reaped.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

pid_t PidOf(const ServerProcess& server) { return std::stoi(ReadText(server.DataFolder() / "pid")); }

// exec lets sleep take over the shell's pid. As a separate child it would survive the kill and
// hold the output pipe open, and joining the drain would wait for it for up to 60 seconds.
const char* const kListensForever = "echo 'listening on 127.0.0.1:1'\nexec sleep 60";

TEST(ServerStart, FlagsAreTheListenDataAndAskedOnes) {
  FakeServer fake(kListensForever);
  struct Case {
    const char* name;
    bool dev_google;
    std::vector<std::string> flags;
    std::vector<std::string> after_data;  // what follows --data <folder>
  };
  const Case cases[] = {
      {"plain", false, {}, {"--threads", "4"}},
      {"dev google", true, {"--token-lifetime", "1"}, {"--dev-google", "--threads", "4", "--token-lifetime", "1"}},
      {"own threads", false, {"--threads", "2", "--read-timeout", "1"}, {"--threads", "2", "--read-timeout", "1"}},
      {"own threads in one word", false, {"--threads=2"}, {"--threads=2"}},
  };
  for (const auto& c : cases) {
    // Each server gets its own fresh data folder, so the "args" files of the cases do not mix
    // although they share one script.
    ServerProcess server({.dev_google = c.dev_google, .flags = c.flags, .binary = fake.Path()});
    ASSERT_EQ(server.BaseUrl(), "http://127.0.0.1:1") << c.name << ": " << server.Problem();
    std::vector<std::string> expected = {"--listen", "127.0.0.1:0", "--data", server.DataFolder().string()};
    expected.insert(expected.end(), c.after_data.begin(), c.after_data.end());
    EXPECT_EQ(ArgsOf(server), expected) << c.name;
  }
}

TEST(ServerStart, OutputBeforeAndAfterTheListeningLineNeverBlocksTheServer) {
  // Far more than a pipe holds, after the line; the server writes "said-all" once it is through.
  FakeServer fake(
      "echo 'starting up'\n"
      "echo 'listening on 127.0.0.1:47999'\n"
      "i=0; while [ $i -lt 20000 ]; do echo \"chatter $i: a line long enough to fill a pipe quickly\"; "
      "i=$((i+1)); done\n"
      "touch \"$data/said-all\"\n"
      "exec sleep 60");
  ServerProcess server({.binary = fake.Path()});
  ASSERT_EQ(server.BaseUrl(), "http://127.0.0.1:47999") << server.Problem();
  // The chatter is over a megabyte, so the script gets to its touch only if the drain thread keeps
  // reading after the constructor has returned.
  EXPECT_TRUE(AppearsSoon(server.DataFolder() / "said-all"));
}

TEST(ServerStart, ProblemSaysWhyTheServerDidNotStart) {
  struct Case {
    const char* name;
    std::string body;  // empty: the real server
    std::vector<std::string> flags;
    std::vector<std::string> said;  // parts of Problem()
  };
  // The third case exits with 0 and still counts as a failed start, because only a line beginning
  // with "listening on " gives an address.
  const Case cases[] = {
      {"ends at once", "echo 'cannot open the database'\nexit 3", {}, {"exit code 3", "cannot open the database"}},
      {"killed", "kill -9 $$", {}, {"signal 9"}},
      {"wrong first words", "echo 'listening at 127.0.0.1:1'\nexit 0", {}, {"exit code 0", "listening at"}},
      {"real server, unknown flag", "", {"--no-such-flag"}, {"exit code"}},
  };
  for (const auto& c : cases) {
    std::optional<FakeServer> fake;
    if (!c.body.empty()) fake.emplace(c.body);
    // An empty binary makes the constructor fall back to BinaryPath(), which is how the last case
    // reaches the real server.
    ServerProcess server({.flags = c.flags, .binary = fake ? fake->Path() : ""});
    EXPECT_EQ(server.BaseUrl(), "") << c.name;
    for (const auto& part : c.said)
      EXPECT_NE(server.Problem().find(part), std::string::npos) << c.name << ": " << server.Problem();
  }
  // The access check fails before anything is spawned, so the problem names the path instead of an
  // exit code.
  ServerProcess missing({.binary = "/nonexistent/vorkan-server"});
  EXPECT_EQ(missing.BaseUrl(), "");
  EXPECT_NE(missing.Problem().find("/nonexistent/vorkan-server"), std::string::npos) << missing.Problem();
}

TEST(ServerStop, StopLetsTheServerEndItselfAndKillNowDoesNot) {
  // The shell runs its trap only after the current sleep ends, so short sleeps let it answer
  // SIGTERM quickly.
  FakeServer fake(
      "trap 'touch \"$data/ended-itself\"; exit 0' TERM\n"
      "echo 'listening on 127.0.0.1:1'\n"
      "while :; do sleep 0.05; done");
  for (const bool graceful : {true, false}) {
    ServerProcess server({.binary = fake.Path()});
    ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
    // The pid is taken while the server runs, as Pid() gives -1 after the end.
    const pid_t pid = PidOf(server);
    graceful ? server.Stop() : server.KillNow();
    EXPECT_TRUE(ProcessGone(pid)) << graceful;
    // SIGKILL cannot be trapped, so the file tells the two ways of ending apart.
    EXPECT_EQ(std::filesystem::exists(server.DataFolder() / "ended-itself"), graceful);
    server.Stop();  // a second end does nothing
  }
}

TEST(ServerStop, AServerThatIgnoresSigtermIsKilledAfterTheStopTimeout) {
  FakeServer fake("trap '' TERM\necho 'listening on 127.0.0.1:1'\nwhile :; do sleep 0.05; done");
  // 200 ms replaces the default 10 seconds, which the test would otherwise sit through before
  // SIGKILL.
  ServerProcess server({.binary = fake.Path(), .stop_timeout = std::chrono::milliseconds(200)});
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  const pid_t pid = PidOf(server);
  server.Stop();
  EXPECT_TRUE(ProcessGone(pid));
}

TEST(ServerData, AFreshFolderGoesWithTheServerAndAChosenOneStays) {
  std::filesystem::path fresh;
  {
    ServerProcess server;
    ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
    // A copy is kept because DataFolder() returns a reference into the server object, which is
    // gone after this block.
    fresh = server.DataFolder();
    EXPECT_FALSE(std::filesystem::is_empty(fresh));
  }
  EXPECT_FALSE(std::filesystem::exists(fresh));

  TempFolder chosen;
  {
    // Neither the test nor ServerProcess creates this subfolder; that is left to the server.
    ServerProcess server({.data = chosen.path() / "data"});
    ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
    EXPECT_EQ(server.DataFolder(), chosen.path() / "data");
  }
  // Checked after the block, when the server object has been destroyed.
  EXPECT_FALSE(std::filesystem::is_empty(chosen.path() / "data"));
}

}  // namespace
}  // namespace integration_test
