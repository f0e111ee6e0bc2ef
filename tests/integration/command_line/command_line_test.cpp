// The programs started the way people start them: --version, --help, flags
// and names that name nothing, a server whose ports are taken, and the game
// on a bad local machine (a data folder that is
// a file or cannot be written, no HOME, an unreadable settings file, a server
// setting that is no URL, a server that does not answer). Each gets one clear
// line; usage errors end with exit 2.

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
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
  // The two blanks go in front of the caller's pairs. A test that sets VORKAN_SERVER itself has
  // its pair after the blank one, and AServerSettingThatIsNoUrlIsAUsageError relies on that later
  // pair being the one the game sees.
  env.insert(env.begin(), {{"VORKAN_SERVER", ""}, {"VORKAN_DATA", ""}});
  return RunProcess(integration_test::GameBinary(), args, env, std::chrono::seconds(60), ErrorOutput::kSeparate);
}

using test_support::ReadText;

// The names in this list are both the binaries to start and the first word each must print, so a
// new program is covered by adding its name here.
TEST(CommandLine, EveryProgramTellsItsVersion) {
  for (const std::string name : {"vorkan", "vorkan-server", "vorkan-admin", "vorkan-relay"}) {
    SCOPED_TRACE(name);
    ProcessResult r = RunProcess(AppBinary(name), {"--version"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(r.OutLines().size(), 1u) << r.out;
    // rfind with position 0 looks only at the start of the line, so 0 means "begins with". The
    // space after the name matters: a line beginning "vorkan-server 0." would not pass for
    // "vorkan".
    EXPECT_EQ(r.OutLines()[0].rfind(name + " 0.", 0), 0u) << r.out;
  }
}

TEST(CommandLine, AFlagThatNamesNothingIsAUsageErrorThatNamesIt) {
  // The relay needs its key file as well: the flag that names nothing is told first.
  for (const std::string name : {"vorkan", "vorkan-server", "vorkan-relay"}) {
    SCOPED_TRACE(name);
    ProcessResult r = RunProcess(AppBinary(name), {"--no-such-flag"});
    // Exit 2 stands for a wrong command line. Failures that come up while running, such as a port
    // that is taken, are expected as exit 1 further down.
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_NE(r.err.find("--no-such-flag"), std::string::npos) << r.err;
  }
  // A value a flag cannot take is named with the flag.
  for (const auto& [name, flag, value] : {std::tuple<std::string, std::string, std::string>{"vorkan-server", "--ads-fill", "7"},
                                          {"vorkan-relay", "--listen", "nowhere"},
                                          {"vorkan", "--fps", "0"}}) {
    SCOPED_TRACE(name + " " + flag);
    // All three programs get the same arguments. The key flag is there for the relay, which needs
    // a key file, and the bad value stands before it.
    ProcessResult r = RunProcess(AppBinary(name), {flag, value, "--id-token-public-key", "/dev/null"});
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_NE(r.err.find(flag), std::string::npos) << r.err;
  }
}

// The flags a --help text lists (the words at the start of its lines that begin with "--").
std::vector<std::string> ListedFlags(const std::string& help) {
  std::vector<std::string> flags;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    // A blank line leaves the word empty and is skipped here, as is prose. A line that starts with
    // "-h," is skipped too, so the help flag is not demanded of the game's own list.
    if (word.rfind("-h,", 0) == 0 || word.rfind("--", 0) != 0) continue;
    // The word holds no spaces, so in practice this cuts at a colon: "--seed:" gives "--seed".
    // Without a colon find_first_of returns npos and the whole word is kept.
    flags.push_back(word.substr(0, word.find_first_of(" :")));
  }
  return flags;
}

TEST(CommandLine, TheGamesHelpNamesTheProgramAndListsEveryBotWithItsFlags) {
  const ProcessResult help = Game({"--help"});
  ASSERT_EQ(help.exit_code, 0) << help.err;
  EXPECT_NE(help.out.find("Usage: vorkan "), std::string::npos) << help.out;
  // The bots the game names when a bot is unknown, each with every flag its own help lists.
  const std::string unknown = Game({"--bot", "fly"}).LastErrLine();
  // The marker "(bots: " is 7 characters long, so the text starts at the first name. From "(bots:
  // signup, signin)" it leaves "signup, signin)", and the next line cuts it at the bracket.
  const std::string names = unknown.substr(unknown.find("(bots: ") + 7);
  std::istringstream list(names.substr(0, names.find(')')));
  int bots = 0;
  // getline splits at the comma alone, so std::ws drops the space that follows it. Otherwise the
  // second name would be read as " signin" and be passed to --bot with the space.
  for (std::string bot; std::getline(list >> std::ws, bot, ',');) {
    SCOPED_TRACE(bot);
    ++bots;
    // The two spaces before and the colon after keep a name from matching inside a longer one or
    // in running text.
    EXPECT_NE(help.out.find("  " + bot + ": "), std::string::npos) << help.out;
    const ProcessResult own = Game({"--bot", bot, "--help"});
    ASSERT_EQ(own.exit_code, 0) << own.err;
    const std::string listed = help.out.substr(help.out.find("  " + bot + ": "));
    for (const std::string& flag : ListedFlags(own.out))
      EXPECT_NE(listed.find("      " + flag), std::string::npos) << flag << " of " << bot << " in:\n" << help.out;
  }
  // Without a lower bound the test would pass when the list came out empty, as the loop would then
  // check nothing.
  EXPECT_GE(bots, 8) << unknown;
}

// A socket of `type` bound to a free port of loopback (listening, for TCP); its port.
struct HeldPort {
  // The port stays taken for as long as this object lives. SOCK_CLOEXEC keeps the socket from
  // being passed on to the programs the test starts, so only the test process holds it.
  explicit HeldPort(int type) : fd(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
    // The zeroed address leaves sin_port at 0, which asks the system to pick a free port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // When the socket or the bind fails, port keeps its 0, and the test's ASSERT_GT on the port
    // stops there.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) return;
    // Only a stream socket can listen. A datagram socket holds its port by the bind alone.
    if (type == SOCK_STREAM) ::listen(fd, 1);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    // getsockname has replaced the 0 with the port the system chose, in network byte order.
    port = ntohs(address.sin_port);
  }
  // Closing the socket frees the port, so the object has to outlive the server runs that should
  // find it taken.
  ~HeldPort() { ::close(fd); }
  int fd;
  int port = 0;
};

TEST(CommandLine, AServerThatCannotHaveItsPortsMakesNothingInItsDataFolder) {
  // Both ports are held until the end of the test, across both server runs.
  const HeldPort tcp(SOCK_STREAM), udp(SOCK_DGRAM);
  ASSERT_GT(tcp.port, 0);
  ASSERT_GT(udp.port, 0);
  const std::string listen_taken = "127.0.0.1:" + std::to_string(tcp.port);
  const std::string relay_taken = "127.0.0.1:" + std::to_string(udp.port);
  struct Case {
    std::vector<std::string> flags;
    std::string named;  // the flag the message names to choose another port
  };
  // The second case gives --listen port 0, which is free by definition, so that the relay's port
  // is the only one in conflict and the message has to name --relay.
  for (const Case& c : {Case{{"--listen", listen_taken}, "--listen"},
                        Case{{"--listen", "127.0.0.1:0", "--relay", relay_taken}, "--relay"}}) {
    SCOPED_TRACE(c.named);
    test_support::TempFolder folder;
    // The temp folder itself exists already, so the check is on a name inside it that only the
    // server could have made.
    const fs::path store = folder.path() / "store";
    std::vector<std::string> args = {"--data", store.string()};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const ProcessResult r = RunProcess(AppBinary("vorkan-server"), args);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("already in use"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("choose another with " + c.named), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(store)) << "a server that cannot start leaves no store behind";
  }
}

TEST(CommandLine, AWordThatNamesNoBotOrCommandIsNamedInTheError) {
  ProcessResult bot = Game({"--headless", "--bot", "fly"});
  EXPECT_EQ(bot.exit_code, 2);
  // The whole line is compared, so adding, removing or reordering a bot means changing it here.
  // The help test above reads its bots from this same message, between "(bots: " and the closing
  // bracket.
  EXPECT_EQ(bot.LastErrLine(), "vorkan: unknown bot \"fly\" (bots: signup, signin, signout, friend-request, friends, accept, refuse, invite, wait-invite, profile, race, redeem, run, buy, wear, watch-ad)");
  EXPECT_TRUE(bot.out.empty()) << bot.out;

  // The second case puts a flag with its value before the command, so the program has to step over
  // "--timeout 3" to find the words.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"gifts"},
                                               std::vector<std::string>{"--timeout", "3", "gift", "take"}}) {
    ProcessResult admin = RunProcess(AppBinary("vorkan-admin"), args);
    EXPECT_EQ(admin.exit_code, 2);
    // The word named is the last one: "gifts" when it stands alone, and "take" after gift, so
    // there the error is about the second word.
    EXPECT_NE(admin.err.find("unknown command \"" + args.back() + "\""), std::string::npos) << admin.err;
  }
}

TEST(CommandLine, ABotsErrorLineGoesToStandardError) {
  test_support::TempFolder data;
  // The folder is new, so no account is signed in and signout has nothing to do, which makes it a
  // simple way to get an error line.
  ProcessResult r = Game({"--headless", "--data", data.path().string(), "--bot", "signout"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.out.empty()) << r.out;
  // Only the beginning is compared, up to and including the folder's path, which leaves the rest
  // of the line free to change.
  EXPECT_EQ(r.LastErrLine().rfind("error key=\"no account is signed in on the data folder " + data.path().string(), 0), 0u)
      << r.LastErrLine();
}

TEST(CommandLine, ADataFolderThatCannotBeUsedIsToldInOneLine) {
  test_support::TempFolder dir;
  const fs::path file = dir.path() / "a-file";
  // The unnamed stream is destroyed at the end of this statement, so the "x" is on disk before the
  // game starts.
  std::ofstream(file) << "x";
  struct Case {
    std::string folder, says;
  };
  // A plain file and a path below a plain file can never become folders, so making them fails.
  // /proc/self does exist as a folder but takes no new files, which is why its message speaks of
  // writing instead.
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
  // HOME is blank, and Game blanks VORKAN_DATA, so XDG_DATA_HOME is the one place left to take the
  // folder from. The game adds its own "vorkan" folder below it.
  ProcessResult in_xdg =
      Game({"--headless", "--seconds", "1", "--quiet"}, {{"HOME", ""}, {"XDG_DATA_HOME", xdg.path().string()}});
  EXPECT_EQ(in_xdg.exit_code, 0) << in_xdg.err;
  EXPECT_TRUE(fs::exists(xdg.path() / "vorkan" / "settings.json"));

  // With every source blank the game has to stop with a usage error instead of picking some folder
  // by itself.
  ProcessResult nowhere = Game({"--headless", "--seconds", "1"}, {{"HOME", ""}, {"XDG_DATA_HOME", ""}});
  EXPECT_EQ(nowhere.exit_code, 2);
  EXPECT_EQ(nowhere.LastErrLine(),
            "vorkan: no data folder: HOME is not set (give --data, or set VORKAN_DATA or XDG_DATA_HOME)");
}

TEST(CommandLine, NumbersThatAreNotFiniteAreRefused) {
  // Number parsers such as strtod accept "nan" and "inf" as text. Each comparison like x < 0 is
  // false for nan, so a plain range check would not be enough to catch it.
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
  // The JSON breaks off before its closing braces, as a file does when a write is cut short, so it
  // cannot be parsed.
  std::ofstream(data.path() / "settings.json") << "{\"Mode\": {\"t\": \"i\", \"v\": 2";
  ProcessResult r = Game({"--headless", "--seconds", "1", "--quiet", "--data", data.path().string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("kept as " + (data.path() / "settings.json.unreadable").string()), std::string::npos) << r.err;
  // The old content has to survive byte for byte under the new name, so that nothing a player had
  // stored is lost when the fresh file is written.
  EXPECT_EQ(ReadText(data.path() / "settings.json.unreadable"), "{\"Mode\": {\"t\": \"i\", \"v\": 2");
  EXPECT_NE(ReadText(data.path() / "settings.json").find("Change_Lang"), std::string::npos) << "a fresh file is written";
}

TEST(CommandLine, AServerSettingThatIsNoUrlIsAUsageError) {
  test_support::TempFolder data;
  ProcessResult env = Game({"--headless", "--seconds", "1", "--data", data.path().string()}, {{"VORKAN_SERVER", "localhost:8080"}});
  EXPECT_EQ(env.exit_code, 2);
  EXPECT_EQ(env.LastErrLine(), "vorkan: VORKAN_SERVER is not an http(s) URL: localhost:8080");

  // Here the value does have a scheme, but not one of the two accepted, and it comes by the flag.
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
  // The checks below only mean something if the run got as far as the main menu, so the test stops
  // here when that scene was not reached.
  ASSERT_NE(first.out.find("scene \"SinglePlayer\""), std::string::npos) << first.out;
  // Reads the file anew on each call, so the same lambda serves after both runs. It depends on the
  // exact layout the game writes, line breaks and indent included, and returns just the first
  // character of the value, enough for a switch of 0 or 1. A key that is missing gives "none".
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
  // This has to hold before the replace below: find would otherwise return npos, and replace
  // throws on a position past the end.
  ASSERT_NE(text.find(music_on), std::string::npos) << text;
  text.replace(text.find(music_on), music_on.size(), "\"music\": {\n  \"t\": \"i\",\n  \"v\": 0");
  // Opening the stream truncates the file, and the unnamed stream closes at the semicolon, so the
  // second run reads the complete edited text.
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
  // For a plain run an unreachable server is only worth a notice, so it still ends with 0. The
  // bots that need a server treat the same state as an error.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.LastErrLine().find("vorkan: the server at http://127.0.0.1:1 cannot be reached"), std::string::npos)
      << r.err;
  EXPECT_NE(r.LastErrLine().find("start the server first: scripts/play --server"), std::string::npos) << r.err;
}

}  // namespace
