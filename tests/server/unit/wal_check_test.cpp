// The WAL check on files SQLite wrote: damage before later commits is told
// from a torn or missing tail, which a crash before the sync leaves.

#include "server/store/wal_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "server/store/sqlite_db.h"
#include "tests/support/read_text.h"
#include "tests/support/temp_folder.h"

namespace vorkan::server {
namespace {

constexpr int kCommits = 6;

// A WAL of kCommits commits of one row each, copied while its writer still
// holds it (a clean close would copy it into the database and remove it).
std::string WalOfCommits(const std::filesystem::path& folder) {
  const std::string file = (folder / "w.db").string();
  SqliteDb db(file, true);
  db.exec_or_throw("PRAGMA page_size=1024");
  db.exec_or_throw("PRAGMA journal_mode=WAL");
  db.exec_or_throw("PRAGMA wal_autocheckpoint=0");
  db.exec_or_throw("CREATE TABLE t(x TEXT)");
  for (int i = 1; i < kCommits; ++i)
    db.exec_or_throw(("INSERT INTO t VALUES('" + std::string(300, static_cast<char>('a' + i)) + "')").c_str());
  return test_support::ReadText(file + "-wal");
}

TEST(WalCheck, DamageBeforeLaterCommitsIsToldFromATornTail) {
  test_support::TempFolder folder;
  const std::string wal = WalOfCommits(folder.path());
  const std::size_t frame = 24 + 1024;
  const std::size_t frames = (wal.size() - 32) / frame;
  ASSERT_GE(frames, static_cast<std::size_t>(kCommits));
  auto page_byte = [&](std::size_t number) { return 32 + (number - 1) * frame + 24 + 500; };
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
    bool damaged;
    std::int64_t first_bad;  // 0: none
  };
  const Case cases[] = {
      {"as written", [](std::string&) {}, false, 0},
      {"a byte of the second frame's page", [&](std::string& w) { w[page_byte(2)] ^= 1; }, true, 2},
      {"the second frame's stored checksum", [&](std::string& w) { w[32 + frame + 20] ^= 1; }, true, 2},
      {"the header's checksum", [](std::string& w) { w[28] ^= 1; }, true, 0},
      {"the header's salt", [](std::string& w) { w[17] ^= 1; }, true, 0},
      {"a byte of the last frame's page", [&](std::string& w) { w[page_byte(frames)] ^= 1; }, false,
       static_cast<std::int64_t>(frames)},
      {"the last frame cut short", [&](std::string& w) { w.resize(w.size() - 300); }, false, 0},
      {"the last three frames gone", [&](std::string& w) { w.resize(w.size() - 3 * frame); }, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string changed = wal;
    c.change(changed);
    const auto path = folder.path() / "copy-wal";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
    const WalFindings found = check_wal_file(path.string());
    EXPECT_EQ(found.damaged(), c.damaged) << found.describe();
    EXPECT_EQ(found.first_bad_frame, c.first_bad) << found.describe();
    if (!c.damaged) EXPECT_GT(found.last_good_commit, 0) << found.describe();
  }
  EXPECT_FALSE(check_wal_file((folder.path() / "none-wal").string()).damaged());
}

}  // namespace
}  // namespace vorkan::server
