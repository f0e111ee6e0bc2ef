// The programs started the way people start them: --version, names that
// name nothing, and the game on a bad local machine (a data folder that is
// a file or cannot be written, no HOME, an unreadable settings file, a server
// setting that is no URL, a server that does not answer). Each gets one clear
// line; usage errors end with exit 2.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/integration/support/process.h"
#include "tests/support/read_text.h"
#include "tests/support/temp_folder.h"

namespace {

using integration_test::AppBinary;
using integration_test::ErrorOutput;
using integration_test::ProcessResult;
using integration_test::RunProcess;
using Env = std::vector<std::pair<std::string, std::string>>;
namespace fs = std::filesystem;

// The game with `args`, no server setting from the environment; standard error apart.
ProcessResult Game(std::vector<std::string> args, Env env = {}) {
  env.insert(env.begin(), {{"VORKAN_SERVER", ""}, {"VORKAN_DATA", ""}});
  return RunProcess(integration_test::GameBinary(), args, env, std::chrono::seconds(60), ErrorOutput::kSeparate);
}

using test_support::ReadText;

TEST(CommandLine, EveryProgramTellsItsVersion) {
  for (const std::string name : {"vorkan", "vorkan-server", "vorkan-admin", "vorkan-relay"}) {
    SCOPED_TRACE(name);
    ProcessResult r = RunProcess(AppBinary(name), {"--version"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.OutLines().size(), 1u) << r.out;
    EXPECT_EQ(r.OutLines()[0].rfind(name + " 0.", 0), 0u) << r.out;
  }
}

TEST(CommandLine, AWordThatNamesNoBotOrCommandIsNamedInTheError) {
  ProcessResult bot = Game({"--headless", "--bot", "fly"});
  EXPECT_EQ(bot.exit_code, 2);
  EXPECT_EQ(bot.LastErrLine(), "vorkan: unknown bot \"fly\" (bots: signup, signin, signout, friend-request, friends, accept, refuse, invite, wait-invite, profile, race, redeem, run, buy, wear, watch-ad)");
  EXPECT_TRUE(bot.out.empty()) << bot.out;

  for (const std::vector<std::string>& args : {std::vector<std::string>{"gifts"},
                                               std::vector<std::string>{"--timeout", "3", "gift", "take"}}) {
    ProcessResult admin = RunProcess(AppBinary("vorkan-admin"), args);
    EXPECT_EQ(admin.exit_code, 2);
    EXPECT_NE(admin.err.find("unknown command \"" + args.back() + "\""), std::string::npos) << admin.err;
  }
}

TEST(CommandLine, ABotsErrorLineGoesToStandardError) {
  test_support::TempFolder data;
  ProcessResult r = Game({"--headless", "--data", data.path().string(), "--bot", "signout"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_EQ(r.LastErrLine(), "error key=\"no account is signed in\"");
}

TEST(CommandLine, ADataFolderThatCannotBeUsedIsToldInOneLine) {
  test_support::TempFolder dir;
  const fs::path file = dir.path() / "a-file";
  std::ofstream(file) << "x";
  struct Case {
    std::string folder, says;
  };
  for (const Case& c : {Case{file.string(), "cannot make the data folder " + file.string()},
                        Case{(file / "below").string(), "cannot make the data folder " + (file / "below").string()},
                        Case{"/proc/self", "cannot write in the data folder /proc/self"}}) {
    SCOPED_TRACE(c.folder);
    ProcessResult r = Game({"--headless", "--seconds", "1", "--data", c.folder});
    EXPECT_EQ(r.exit_code, 2) << r.err;
    ASSERT_EQ(r.ErrLines().size(), 1u) << r.err;
    EXPECT_EQ(r.ErrLines()[0].rfind("vorkan: " + c.says, 0), 0u) << r.err;
  }
}

TEST(CommandLine, TheDataFolderFollowsTheBaseDirectoriesAndIsNeverMadeUp) {
  test_support::TempFolder xdg;
  ProcessResult in_xdg =
      Game({"--headless", "--seconds", "1", "--quiet"}, {{"HOME", ""}, {"XDG_DATA_HOME", xdg.path().string()}});
  EXPECT_EQ(in_xdg.exit_code, 0) << in_xdg.err;
  EXPECT_TRUE(fs::exists(xdg.path() / "vorkan" / "settings.json"));

  ProcessResult nowhere = Game({"--headless", "--seconds", "1"}, {{"HOME", ""}, {"XDG_DATA_HOME", ""}});
  EXPECT_EQ(nowhere.exit_code, 2);
  EXPECT_EQ(nowhere.LastErrLine(),
            "vorkan: no data folder: HOME is not set (give --data, or set VORKAN_DATA or XDG_DATA_HOME)");
}

TEST(CommandLine, NumbersThatAreNotFiniteAreRefused) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--seconds", "nan"}, std::vector<std::string>{"--seconds", "inf"},
        std::vector<std::string>{"--fps", "nan"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    ProcessResult r = Game({"--headless", args[0], args[1]});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("not a finite number"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

TEST(CommandLine, AnUnreadableSettingsFileIsKeptBesideTheNewOneAndTold) {
  test_support::TempFolder data;
  std::ofstream(data.path() / "settings.json") << "{\"Mode\": {\"t\": \"i\", \"v\": 2";
  ProcessResult r = Game({"--headless", "--seconds", "1", "--quiet", "--data", data.path().string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("kept as " + (data.path() / "settings.json.unreadable").string()), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(data.path() / "settings.json.unreadable"), "{\"Mode\": {\"t\": \"i\", \"v\": 2");
  EXPECT_NE(ReadText(data.path() / "settings.json").find("Change_Lang"), std::string::npos) << "a fresh file is written";
}

TEST(CommandLine, AServerSettingThatIsNoUrlIsAUsageError) {
  test_support::TempFolder data;
  ProcessResult env = Game({"--headless", "--seconds", "1", "--data", data.path().string()}, {{"VORKAN_SERVER", "localhost:8080"}});
  EXPECT_EQ(env.exit_code, 2);
  EXPECT_EQ(env.LastErrLine(), "vorkan: VORKAN_SERVER is not an http(s) URL: localhost:8080");

  ProcessResult flag = Game({"--headless", "--seconds", "1", "--data", data.path().string(), "--server", "ftp://x"});
  EXPECT_EQ(flag.exit_code, 2);
  EXPECT_NE(flag.err.find("not an http(s) URL: ftp://x"), std::string::npos) << flag.err;
}

TEST(CommandLine, AFirstStartStoresTheSoundSwitchesAndARestartKeepsThemAsLeft) {
  test_support::TempFolder data;
  // Long enough to pass the tips and the title screen into the main menu.
  const std::vector<std::string> run = {"--headless", "--seconds", "15", "--quiet", "--data", data.path().string(),
                                        "--server", "http://127.0.0.1:1"};
  ProcessResult first = Game(run);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_NE(first.out.find("scene \"SinglePlayer\""), std::string::npos) << first.out;
  auto stored = [&](const std::string& key) {
    const std::string text = ReadText(data.path() / "settings.json");
    const std::string at = "\"" + key + "\": {\n  \"t\": \"i\",\n  \"v\": ";
    const std::size_t found = text.find(at);
    return found == std::string::npos ? std::string("none") : text.substr(found + at.size(), 1);
  };
  EXPECT_EQ(stored("audio"), "1");
  EXPECT_EQ(stored("music"), "1");
  EXPECT_EQ(stored("FirstTime"), "1");

  // The player switched the music off; the next start keeps it off.
  std::string text = ReadText(data.path() / "settings.json");
  const std::string music_on = "\"music\": {\n  \"t\": \"i\",\n  \"v\": 1";
  ASSERT_NE(text.find(music_on), std::string::npos) << text;
  text.replace(text.find(music_on), music_on.size(), "\"music\": {\n  \"t\": \"i\",\n  \"v\": 0");
  std::ofstream(data.path() / "settings.json") << text;
  ProcessResult again = Game(run);
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(stored("music"), "0");
  EXPECT_EQ(stored("audio"), "1");
  EXPECT_EQ(stored("FirstTime"), "1");
}

TEST(CommandLine, APlainRunTellsWhenItsServerCannotBeReached) {
  test_support::TempFolder data;
  // Nothing listens on port 1 of loopback.
  ProcessResult r =
      Game({"--headless", "--seconds", "1", "--quiet", "--data", data.path().string(), "--server", "http://127.0.0.1:1"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.LastErrLine().find("vorkan: the server at http://127.0.0.1:1 cannot be reached"), std::string::npos)
      << r.err;
}

}  // namespace
