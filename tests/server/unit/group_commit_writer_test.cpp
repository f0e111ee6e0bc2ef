#include "server/store/group_commit_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <atomic>
#include <vector>

#include "server/store/sqlite_db.h"

namespace vorkan::server {
namespace {

// "k<n>", built by appending (GCC 12 wrongly warns about concatenating a literal and a temporary).
std::string key(int n) {
  std::string k = "k";
  k += std::to_string(n);
  return k;
}

class GroupCommitWriterTest : public ::testing::Test {
 protected:
  GroupCommitWriterTest() {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SqliteDb db(file, true);
    db.exec_or_throw("PRAGMA journal_mode=WAL");
    db.exec_or_throw("CREATE TABLE t(k TEXT PRIMARY KEY, v INTEGER NOT NULL)");
  }
  ~GroupCommitWriterTest() override { std::filesystem::remove_all(dir); }

  // A write that inserts (k, v), or fails after inserting when `fail` is set.
  static GroupCommitWriter::Write insert(std::string k, int v, std::function<void(bool)> finish, bool fail = false) {
    return {[k, v, fail](sqlite3* db) {
              Statement q(db, "INSERT INTO t(k, v) VALUES(?1, ?2)");
              q.bind(1, k);
              q.bind(2, static_cast<long long>(v));
              return q.step() == SQLITE_DONE && !fail;
            },
            std::move(finish)};
  }

  std::vector<std::string> stored_keys() {
    SqliteDb db(file, false);
    Statement q(db.handle(), "SELECT k FROM t ORDER BY k");
    std::vector<std::string> keys;
    while (q.step() == SQLITE_ROW) keys.push_back(q.text(0));
    return keys;
  }

  // Counts what the writer reports.
  CommitObserver counting() {
    return {[this](std::size_t writes, double) {
              ++syncs;
              synced_writes += static_cast<long long>(writes);
            },
            [this] { ++failures; }};
  }

  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vorkan-writer-" + std::to_string(::getpid()));
  std::string file = (dir / "vorkan.db").string();
  std::atomic<long long> syncs{0}, synced_writes{0}, failures{0};
};

TEST_F(GroupCommitWriterTest, AFailedWriteIsRolledBackAloneAndEveryOutcomeIsReported) {
  GroupCommitWriter writer(file, 100, counting());
  std::vector<std::promise<bool>> done(3);
  ASSERT_TRUE(writer.submit(insert("a", 1, [&](bool ok) { done[0].set_value(ok); })));
  ASSERT_TRUE(writer.submit(insert("b", 2, [&](bool ok) { done[1].set_value(ok); }, /*fail=*/true)));
  ASSERT_TRUE(writer.submit(insert("c", 3, [&](bool ok) { done[2].set_value(ok); })));
  // The batch commits (the failing write reports its own status through apply);
  // only the failing write's row is undone.
  for (auto& d : done) EXPECT_TRUE(d.get_future().get());
  writer.stop();
  EXPECT_EQ(stored_keys(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(GroupCommitWriterTest, WritesQueuedByCompletionsWhileStoppingStillRun) {
  GroupCommitWriter writer(file, 100, counting());
  std::promise<bool> last;
  // Each completion queues the next write: a chain of five that must all run
  // even though stop() is called while the first is still on its way.
  std::function<void(int)> chain = [&](int n) {
    ASSERT_TRUE(writer.submit(insert(key(n), n, [&, n](bool ok) {
      if (!ok || n == 4) {
        last.set_value(ok && n == 4);
        return;
      }
      chain(n + 1);
    })));
  };
  chain(0);
  writer.stop();
  auto result = last.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "stop returned before the chain ended";
  EXPECT_TRUE(result.get());
  EXPECT_EQ(stored_keys(), (std::vector<std::string>{"k0", "k1", "k2", "k3", "k4"}));
  // After stopping, new writes are refused.
  EXPECT_FALSE(writer.submit(insert("late", 0, [](bool) {})));
}

TEST_F(GroupCommitWriterTest, MaxBatchOfOneSyncsEveryWriteAlone) {
  constexpr int kWrites = 40;
  {
    GroupCommitWriter writer(file, 100, counting(), /*max_batch=*/1);
    std::vector<std::promise<bool>> done(kWrites);
    for (int i = 0; i < kWrites; ++i)
      ASSERT_TRUE(writer.submit(insert(key(i), i, [&done, i](bool ok) { done[i].set_value(ok); })));
    for (auto& d : done) ASSERT_TRUE(d.get_future().get());
  }
  EXPECT_EQ(syncs.load(), kWrites);
  EXPECT_EQ(synced_writes.load(), kWrites);
}

TEST_F(GroupCommitWriterTest, WritesQueuedTogetherShareSyncs) {
  constexpr int kWrites = 200;
  {
    GroupCommitWriter writer(file, 1000, counting());
    std::vector<std::promise<bool>> done(kWrites);
    for (int i = 0; i < kWrites; ++i)
      ASSERT_TRUE(writer.submit(insert(key(i), i, [&done, i](bool ok) { done[i].set_value(ok); })));
    for (auto& d : done) ASSERT_TRUE(d.get_future().get());
  }
  EXPECT_EQ(synced_writes.load(), kWrites);
  EXPECT_LT(syncs.load(), kWrites / 2);
  EXPECT_EQ(stored_keys().size(), static_cast<std::size_t>(kWrites));
}

TEST_F(GroupCommitWriterTest, NothingIsReportedDurableOnceTheWalCannotBeSynced) {
  GroupCommitWriter writer(file, 100, counting());
  std::promise<bool> first, second;
  ASSERT_TRUE(writer.submit(insert("a", 1, [&](bool ok) { first.set_value(ok); })));
  ASSERT_TRUE(first.get_future().get());
  // Another file takes the WAL's name: SQLite goes on writing the file it
  // holds open, which the writer can no longer reach to sync.
  std::filesystem::rename(file + "-wal", file + "-wal.moved");
  { std::ofstream(file + "-wal") << "not the log"; }
  ASSERT_TRUE(writer.submit(insert("b", 2, [&](bool ok) { second.set_value(ok); })));
  EXPECT_FALSE(second.get_future().get());
  EXPECT_EQ(failures.load(), 1);
  writer.stop();
}

}  // namespace
}  // namespace vorkan::server
