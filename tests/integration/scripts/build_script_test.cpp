// scripts/build, with a stand-in for cmake on the PATH that plays ninja's
// part: one build of a folder at a time (the second waits and says so), and
// plain progress lines when its output is no terminal.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/integration/support/process.h"
#include "tests/support/read_text.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using integration_test::ErrorOutput;
using integration_test::ProcessResult;

constexpr auto kScriptLimit = std::chrono::seconds(60);
constexpr int kSteps = 37;  // the stand-in build's steps

// A folder with a `cmake` that configures nothing and "builds" kSteps steps
// in ninja's "[n/N] ..." form, noting each build it runs in builds.log.
class FakeCmake {
 public:
  FakeCmake() {
    const fs::path bin = folder_.path() / "bin";
    fs::create_directories(bin);
    const fs::path cmake = folder_.Write("bin/cmake",
                                         "#!/bin/bash\n"
                                         "[ \"$1\" = --build ] || exit 0\n"
                                         "echo \"$2\" >> '" + Log().string() + "'\n"
                                         "for i in $(seq 1 " + std::to_string(kSteps) + "); do echo \"[$i/" +
                                             std::to_string(kSteps) + "] step $i\"; done\n");
    fs::permissions(cmake, fs::perms::owner_all);
  }
  fs::path Build() const { return folder_.path() / "build"; }
  fs::path Log() const { return folder_.path() / "builds.log"; }
  std::vector<std::pair<std::string, std::string>> Env() const {
    return {{"PATH", (folder_.path() / "bin").string() + ":" + std::getenv("PATH")}};
  }
  std::vector<std::string> Args() const {
    return {(fs::path(VORKAN_SOURCE_DIR) / "scripts" / "build").string(), Build().string(), "vorkan"};
  }

 private:
  test_support::TempFolder folder_{"vorkan-build-script"};
};

TEST(BuildScript, WithoutATerminalItPrintsAPlainLineAtEachTenthOfTheSteps) {
  FakeCmake cmake;
  const ProcessResult r = integration_test::RunProcess("/bin/bash", cmake.Args(), cmake.Env(), kScriptLimit);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no terminal: no line that overwrites itself";
  std::vector<std::string> progress;
  for (const std::string& line : r.ErrLines())
    if (line.find(" % (") != std::string::npos) progress.push_back(line);
  ASSERT_FALSE(progress.empty()) << r.err;
  // One line per tenth reached, from the first step to the last.
  EXPECT_EQ(progress.front(), "build: 0 % (1/" + std::to_string(kSteps) + ")") << r.err;
  EXPECT_EQ(progress.back(), "build: 100 % (" + std::to_string(kSteps) + "/" + std::to_string(kSteps) + ")") << r.err;
  EXPECT_EQ(progress.size(), 11u) << r.err;
}

TEST(BuildScript, ASecondBuildOfTheSameFolderWaitsForTheFirstAndSaysSo) {
  FakeCmake cmake;
  fs::create_directories(cmake.Build());
  // The first build holds the folder's lock (as a running scripts/build does).
  const int first = ::open((cmake.Build() / ".vorkan-build.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(first, 0);
  ASSERT_EQ(::flock(first, LOCK_EX), 0);

  const auto args = cmake.Args();
  integration_test::Spawned second = integration_test::Spawn(
      "/bin/bash", std::vector<std::string>(args.begin(), args.end()), cmake.Env(), ErrorOutput::kSeparate);
  ASSERT_GT(second.pid, 0);
  std::string told;
  const auto deadline = std::chrono::steady_clock::now() + kScriptLimit;
  while (told.find("waiting for another build") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{second.err, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(second.err, buffer, sizeof buffer);
    if (n <= 0) break;
    told.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_NE(told.find("build: waiting for another build in " + cmake.Build().string() + " to finish"),
            std::string::npos)
      << told;
  EXPECT_FALSE(fs::exists(cmake.Log())) << "nothing is built while the first build runs";

  ::close(first);  // the first build ends
  int status = 0;
  ::waitpid(second.pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(test_support::ReadText(cmake.Log()), cmake.Build().string() + "\n") << "then it builds, once";
  ::close(second.out);
  ::close(second.err);
}

}  // namespace
