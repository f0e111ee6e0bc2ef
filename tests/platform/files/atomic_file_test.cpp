// Whole-file replacement: the new contents with the asked permission bits
// whatever the umask, and on a failed step the old file untouched and no
// temporary left behind.

#include "platform/files/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace files_test {

namespace {

// Counts direct entries only, so a temporary left beside the target raises the number, while
// nested folders do not.
struct Folder : test_support::TempFolder {
  std::size_t Entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(path()), {})); }
};

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AtomicFile, ReplacesTheContentsWithTheAskedModeWhateverTheUmask) {
  Folder folder;
  const fs::path file = folder.path() / "key";
  // With the mask cleared, nothing trims the mode of the first write. The second runs under the
  // process's usual mask.
  const mode_t old_umask = ::umask(0);
  ASSERT_TRUE(files::WriteAtomically(file, "first", 0600));
  ::umask(old_umask);
  // The explicit length 12 covers 6 letters, the zero byte and 5 more letters; without it the
  // string would end at the zero.
  ASSERT_TRUE(files::WriteAtomically(file, std::string("second\0bytes", 12), 0600));
  EXPECT_EQ(Read(file), std::string("second\0bytes", 12));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.Entries(), 1u);  // no temporary left
}

TEST(AtomicFile, AFailedStepLeavesTheOldFileAndNoTemporary) {
  Folder folder;
  struct Case {
    const char* what;
    fs::path file;
    const char* error_start;
  } cases[] = {
      {"missing folder", folder.path() / "no" / "such" / "file", "cannot create"},
      {"a folder in the way", folder.path() / "taken", "cannot replace"},
  };
  // The folder is not empty, so a file cannot be renamed over it. Its parent exists, so this case
  // gets past creating the temporary and fails at the replacement.
  fs::create_directories(folder.path() / "taken" / "inside");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(files::WriteAtomically(c.file, "new", 0644, &error));
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << error;
  }
  EXPECT_TRUE(fs::is_directory(folder.path() / "taken" / "inside"));
  EXPECT_EQ(folder.Entries(), 1u);  // only "taken"
}

}  // namespace

}  // namespace files_test
