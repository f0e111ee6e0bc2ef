#include "server/store/document_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <vector>

#include "server/metrics/metrics.h"
#include "server/store/group_commit_writer.h"
#include "server/store/sqlite_db.h"

namespace vorkan::server {
namespace {

class DocumentStoreTest : public ::testing::Test {
 protected:
  static std::string prepared_database(const std::filesystem::path& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string file = (dir / "vorkan.db").string();
    SqliteDb(file, true).exec_or_throw("PRAGMA journal_mode=WAL");
    return file;
  }

  WriteStatus put(const std::string& key, std::optional<std::string> value) {
    std::promise<WriteStatus> done;
    store.put(key, std::move(value), [&done](WriteStatus s) { done.set_value(s); });
    return done.get_future().get();
  }

  ~DocumentStoreTest() override {
    writer.stop();
    std::filesystem::remove_all(dir);
  }

  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vorkan-docstore-" + std::to_string(::getpid()));
  std::string file = prepared_database(dir);
  Metrics metrics;
  GroupCommitWriter writer{file, 10000, metrics};
  DocumentStore store{file, writer, 100};
};

TEST_F(DocumentStoreTest, NothingStoredIsNotAFailure) {
  ASSERT_EQ(put("User/a", std::string(R"({"Fish": 1.50})")), WriteStatus::Ok);
  bool failed = true;
  EXPECT_EQ(*store.get("User/a", &failed), R"({"Fish": 1.50})");
  EXPECT_FALSE(failed);
  EXPECT_EQ(store.get("User/b", &failed), nullptr);
  EXPECT_FALSE(failed);
  ASSERT_EQ(put("User/a", std::nullopt), WriteStatus::Ok);
  EXPECT_EQ(store.get("User/a", &failed), nullptr);
  EXPECT_FALSE(failed);
  EXPECT_FALSE(store.get_children("User", &failed));
  EXPECT_FALSE(failed);
}

TEST_F(DocumentStoreTest, ReadFailureIsReportedAsSuch) {
  ASSERT_EQ(put("User/a", std::string("{}")), WriteStatus::Ok);
  // The database loses its table under the store: reads fail rather than find nothing.
  SqliteDb(file, false).exec_or_throw("DROP TABLE docs");
  bool failed = false;
  EXPECT_EQ(store.get("User/never-read", &failed), nullptr);
  EXPECT_TRUE(failed);
  failed = false;
  EXPECT_FALSE(store.get_children("User", &failed));
  EXPECT_TRUE(failed);
}

TEST_F(DocumentStoreTest, WriteAheadLogStartsOverInsteadOfGrowing) {
  // Each round rewrites 1000 documents of 700 bytes, some 0.8 MB of log
  // frames; the rounds write three times the checkpoint size in all, and
  // checkpoints let the log start over long before the end.
  constexpr long long kRoundBytes = 800 * 1000;
  const int rounds = static_cast<int>(3 * GroupCommitWriter::kCheckpointBytes / kRoundBytes);
  for (int round = 0; round < rounds; ++round) {
    // A new body every round: unchanged pages would not be written at all.
    const std::string body = "{\"round\":" + std::to_string(round) + ",\"pad\":\"" + std::string(680, 'x') + "\"}";
    std::vector<std::promise<WriteStatus>> done(1000);
    for (int i = 0; i < 1000; ++i)
      store.put("Bench/doc" + std::to_string(i), body, [&done, i](WriteStatus s) { done[i].set_value(s); });
    int failed = 0;
    for (auto& d : done) failed += d.get_future().get() != WriteStatus::Ok;  // waits for every write
    ASSERT_EQ(failed, 0) << "round " << round;
  }
  auto wal = std::filesystem::file_size(file + "-wal");
  EXPECT_LT(wal, 2.5 * GroupCommitWriter::kCheckpointBytes) << "the log kept growing";
}

}  // namespace
}  // namespace vorkan::server
