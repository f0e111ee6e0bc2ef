/*
 * Tests that settings reach the disk, come back in a later process, and cope with a broken file,
 * and how the data folder is chosen. The storage tests write through one Settings or World and
 * read through another on the same temporary folder, so what they read must have come from the
 * file. The last test changes environment variables of the whole process and puts them back.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/engine/engine.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_folder.h"

using namespace engine;
namespace fs = std::filesystem;

using test_support::TempFolder;

namespace engine_test {

TEST(Settings, SurviveARestartOfTheProcess) {
  TempFolder dir;
  // A child process stores settings and exits without any clean-up.
  pid_t pid = ::fork();
  if (pid == 0) {
    World w(WorldOptions{.data_folder = dir.path()});
    w.GetSettings().SetInt("Mode", 2);
    w.GetSettings().SetString("Language", "ar");
    w.GetSettings().SetFloat("volume", 0.25f);
    w.Step(0.016);  // the frame writes pending changes
    // _Exit runs no destructors, so the values can only have been written by the Step above.
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The wait before this makes sure the child has finished before the file is read; this check
  // rules out an end by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  World w(WorldOptions{.data_folder = dir.path()});
  EXPECT_EQ(w.GetSettings().GetInt("Mode"), 2);
  EXPECT_EQ(w.GetSettings().GetString("Language"), "ar");
  EXPECT_FLOAT_EQ(w.GetSettings().GetFloat("volume"), 0.25f);
  EXPECT_FALSE(fs::exists(dir.path() / "settings.json.tmp"));
}

TEST(Settings, DeleteAllClearsThemForGood) {
  TempFolder dir;
  {
    Settings s(dir.path());
    s.SetInt("first_time", 1);
    s.SetInt("Gender", 1);
    ASSERT_TRUE(s.Save());
    s.DeleteAll();
    EXPECT_FALSE(s.HasKey("Gender"));
    // DeleteAll is saved as well, because the file still holds the values from the first Save.
    ASSERT_TRUE(s.Save());
  }
  Settings again(dir.path());
  EXPECT_FALSE(again.HasKey("first_time"));
  EXPECT_EQ(again.GetInt("first_time"), 0);
}

TEST(Settings, TypesDefaultsAndDeleteKey) {
  Settings s;  // in memory
  EXPECT_EQ(s.GetInt("missing", 7), 7);
  s.SetString("name", "x");
  EXPECT_EQ(s.GetInt("name", 3), 3);  // stored as a string: not an int
  s.SetInt("n", 5);
  s.DeleteKey("n");
  EXPECT_FALSE(s.HasKey("n"));
}

TEST(Settings, AnUnreadableFileStartsEmptyWithAWarningAndIsKeptBesideTheNewOne) {
  TempFolder dir;
  // The stream is a temporary, closed at the end of this statement, so the text is in the file
  // before Settings opens it.
  std::ofstream(dir.path() / "settings.json") << "{ not json";
  Log log;
  Settings s(dir.path(), &log);
  EXPECT_FALSE(s.HasKey("Mode"));
  EXPECT_EQ(test_support::Logged(log).CountLevel(LogLevel::Warning), 1u);
  EXPECT_NE(s.LoadProblem().find("kept as " + (dir.path() / "settings.json.unreadable").string()), std::string::npos)
      << s.LoadProblem();
  // The broken text must be moved aside unchanged, so that the Save below writes a new file
  // without destroying it.
  std::ifstream kept(dir.path() / "settings.json.unreadable");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{ not json");
  s.SetInt("Mode", 1);
  EXPECT_TRUE(s.Save());
  Settings again(dir.path());
  EXPECT_EQ(again.GetInt("Mode"), 1);
}

TEST(Settings, DataFolderComesFromTheEnvironment) {
  const char* old_data = std::getenv("VORKAN_DATA");
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  // Copied at once, because setenv and unsetenv may invalidate what getenv returned. After this
  // the pointers serve only to tell whether the variables were set.
  std::string keep_data = old_data ? old_data : "", keep_xdg = old_xdg ? old_xdg : "";
  ::setenv("VORKAN_DATA", "/tmp/vd", 1);
  // VORKAN_DATA wins and is used as it stands. XDG_DATA_HOME comes next with "vorkan" added, then
  // the folder under HOME, and with none of them the path is empty.
  EXPECT_EQ(DefaultDataFolder(), fs::path("/tmp/vd"));
  ::unsetenv("VORKAN_DATA");
  ::setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(DefaultDataFolder(), fs::path("/tmp/xdg/vorkan"));
  ::setenv("XDG_DATA_HOME", "relative/xdg", 1);  // not absolute: ignored
  EXPECT_EQ(DefaultDataFolder(), fs::path(std::getenv("HOME")) / ".local/share/vorkan");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(DefaultDataFolder(), fs::path(std::getenv("HOME")) / ".local/share/vorkan");
  const std::string home = std::getenv("HOME");
  ::unsetenv("HOME");
  EXPECT_EQ(DefaultDataFolder(), fs::path()) << "no folder is made up";
  ::setenv("HOME", home.c_str(), 1);
  // Both variables are unset by now, so only those that had a value need restoring.
  if (old_data) ::setenv("VORKAN_DATA", keep_data.c_str(), 1);
  if (old_xdg) ::setenv("XDG_DATA_HOME", keep_xdg.c_str(), 1);
}

}  // namespace engine_test
