/*
 * Tests what the document store answers for documents that are present, absent, damaged or kept in
 * an older form of its table. A read gives an empty result both when nothing is stored and when
 * reading failed; the failed flag tells the two apart. Several tests alter the database through a
 * second connection, behind the store. Those on older tables build the file and close it, open a
 * writer and a store on it, and stop that writer before the fixture deletes the folder.
 */
#include "server/store/document_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <tuple>
#include <vector>

#include "server/store/checksum.h"
#include "server/store/group_commit_writer.h"
#include "server/store/sqlite_db.h"
#include "tests/server/unit/wal_database.h"

namespace vorkan::server {
namespace {

// The members depend on each other in the order declared: folder, database file, writer, store.
// They are destroyed in reverse, so the store goes before the writer it refers to.
class DocumentStoreTest : public ::testing::Test {
 protected:
  // Passing no value deletes the document. The call returns once the writer has reported the
  // result.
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
  std::string file = prepared_wal_database(dir);
  GroupCommitWriter writer{file, 10000};
  DocumentStore store{file, writer, 100};
};

TEST_F(DocumentStoreTest, NothingStoredIsNotAFailure) {
  ASSERT_EQ(put("User/a", std::string(R"({"Fish": 1.50})")), WriteStatus::Ok);
  // Starts as the opposite of what is expected, so the check proves that get() set the flag.
  bool failed = true;
  // The text comes back byte for byte: 1.50 keeps its zero and the space stays, which would be
  // lost if the JSON were parsed and written again.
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
  // A key that has not passed through the store, so the lookup has to reach the dropped table.
  EXPECT_EQ(store.get("User/never-read", &failed), nullptr);
  EXPECT_TRUE(failed);
  failed = false;
  EXPECT_FALSE(store.get_children("User", &failed));
  EXPECT_TRUE(failed);
}

TEST_F(DocumentStoreTest, DocumentWhoseChecksumDoesNotMatchIsAReadFailure) {
  ASSERT_EQ(put("User/a", std::string(R"({"Fish":1})")), WriteStatus::Ok);
  // Bytes changed behind the store's back, in a document it has not read yet.
  SqliteDb(file, false)
      .exec_or_throw(R"(INSERT INTO docs(path, body, sum) SELECT 'User/b', '{"Fish":9}', sum FROM docs)");
  // User/b now has the body {"Fish":9} with the sum copied from {"Fish":1}.
  bool failed = false;
  EXPECT_EQ(store.get("User/b", &failed), nullptr);
  EXPECT_TRUE(failed);
  failed = false;
  // One damaged child fails the whole listing; it is not silently left out.
  EXPECT_FALSE(store.get_children("User", &failed));
  EXPECT_TRUE(failed);
  // A write that merges into it fails instead of carrying the damage on.
  std::promise<WriteStatus> merged;
  // The function itself would succeed with "{}", so the Failed status can only come from reading
  // the old document.
  store.transform(
      "User/b", [](const std::string*) { return TransformResult{WriteStatus::Ok, true, std::string("{}")}; },
      [&merged](WriteStatus s) { merged.set_value(s); });
  EXPECT_EQ(merged.get_future().get(), WriteStatus::Failed);
  // A plain write replaces it.
  ASSERT_EQ(put("User/b", std::string(R"({"Fish":2})")), WriteStatus::Ok);
  // A second store on the same file has to read from disk, which shows that the replacement was
  // stored with a matching checksum.
  DocumentStore fresh{file, writer, 100};
  EXPECT_EQ(*fresh.get("User/b", &failed), R"({"Fish":2})");
  EXPECT_FALSE(failed);
}

TEST_F(DocumentStoreTest, DocumentsOfADatabaseWithoutChecksumsGetThemAtStart) {
  const std::string old_file = (dir / "old.db").string();
  {
    SqliteDb old(old_file, true);
    old.exec_or_throw("PRAGMA journal_mode=WAL");
    old.exec_or_throw("CREATE TABLE docs(path TEXT PRIMARY KEY, body TEXT NOT NULL) WITHOUT ROWID");
    old.exec_or_throw(R"(INSERT INTO docs VALUES('User/a', '{"Fish":1}'), ('User/b', '[]'))");
  }
  GroupCommitWriter old_writer{old_file, 100};
  // The table above has no sum column; constructing the store is what adds the checksums, and both
  // documents must then read without failure.
  DocumentStore upgraded{old_file, old_writer, 100};
  bool failed = true;
  EXPECT_EQ(*upgraded.get("User/a", &failed), R"({"Fish":1})");
  EXPECT_FALSE(failed);
  // The children are joined into one object under the last part of their paths, each body
  // unchanged.
  EXPECT_EQ(*upgraded.get_children("User", &failed), R"({"a":{"Fish":1},"b":[]})");
  EXPECT_FALSE(failed);
  // The fixture stops only its own writer, and this one's file lies in the folder it is about to
  // delete.
  old_writer.stop();
}

TEST_F(DocumentStoreTest, TableWithoutRowidsIsRebuiltKeepingEveryChecksum) {
  const std::string old_file = (dir / "without-rowid.db").string();
  {
    SqliteDb old(old_file, true);
    old.exec_or_throw("PRAGMA journal_mode=WAL");
    old.exec_or_throw("CREATE TABLE docs(path TEXT PRIMARY KEY, body TEXT NOT NULL, sum INTEGER) WITHOUT ROWID");
    Statement insert(old.handle(), "INSERT INTO docs(path, body, sum) VALUES(?1, ?2, ?3)");
    // The third row is damaged from the start: its sum belongs to another body. Computing new sums
    // during the rebuild would hide that.
    const std::vector<std::tuple<std::string, std::string, long long>> rows = {
        {"User/a", R"({"Fish":1})", document_checksum(R"({"Fish":1})")},
        {"User/b", "[]", document_checksum("[]")},
        {"User/damaged", R"({"Fish":9})", document_checksum(R"({"Fish":1})")},
    };
    for (const auto& [path, body, sum] : rows) {
      // SQLite refuses to bind to a statement that has been stepped until it is reset.
      insert.reset();
      insert.bind(1, path);
      insert.bind(2, body);
      insert.bind(3, sum);
      ASSERT_EQ(insert.step(), SQLITE_DONE);
    }
  }
  GroupCommitWriter old_writer{old_file, 100};
  DocumentStore rebuilt{old_file, old_writer, 100};
  bool failed = true;
  EXPECT_EQ(*rebuilt.get("User/a", &failed), R"({"Fish":1})");
  EXPECT_FALSE(failed);
  EXPECT_EQ(*rebuilt.get("User/b", &failed), "[]");
  EXPECT_FALSE(failed);
  // The stored checksum moved with its document: the damage is still found.
  EXPECT_EQ(rebuilt.get("User/damaged", &failed), nullptr);
  EXPECT_TRUE(failed);
  {
    SqliteDb check(old_file, false);
    // The wr column is 1 for a WITHOUT ROWID table and 0 for an ordinary one.
    Statement form(check.handle(), "SELECT wr FROM pragma_table_list WHERE name = 'docs'");
    ASSERT_EQ(form.step(), SQLITE_ROW);
    EXPECT_EQ(form.integer(0), 0) << "still a WITHOUT ROWID table";
  }
  old_writer.stop();
}

TEST_F(DocumentStoreTest, TableWithoutRowidsThatCannotBeReadWholeKeepsItsForm) {
  const std::string old_file = (dir / "damaged-without-rowid.db").string();
  {
    SqliteDb old(old_file, true);
    // Must come before the first table, as the page size is fixed when the database is created.
    // The loop below steps by the same 1024 bytes.
    old.exec_or_throw("PRAGMA page_size=1024");
    old.exec_or_throw("CREATE TABLE docs(path TEXT PRIMARY KEY, body TEXT NOT NULL, sum INTEGER) WITHOUT ROWID");
    // 200 bodies of 502 bytes, about 100 KB, spread the table over many pages, so there is plenty
    // to damage beyond the first.
    old.exec_or_throw(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199) "
        "INSERT INTO docs SELECT 'Notes/n' || i, '\"' || printf('%.500c', 'a') || '\"', 0 FROM n");
  }
  // Every page but the first (the schema) gets a header of nonsense.
  {
    const auto size = static_cast<std::streamoff>(std::filesystem::file_size(old_file));
    std::fstream bytes(old_file, std::ios::in | std::ios::out | std::ios::binary);
    for (std::streamoff page = 1024; page < size; page += 1024) {
      bytes.seekp(page);
      // Twelve bytes cover the longest header of a b-tree page, so neither inner pages nor leaves
      // can be read.
      bytes.write(std::string(12, static_cast<char>(0xa5)).data(), 12);
    }
  }
  GroupCommitWriter old_writer{old_file, 100};
  DocumentStore kept{old_file, old_writer, 100};  // starts instead of throwing
  {
    SqliteDb check(old_file, false);
    Statement form(check.handle(), "SELECT wr FROM pragma_table_list WHERE name = 'docs'");
    ASSERT_EQ(form.step(), SQLITE_ROW);
    // The table was not converted: a rebuild from a partial read would have lost documents.
    EXPECT_EQ(form.integer(0), 1);
  }
  old_writer.stop();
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
    // Sized once and never resized, because the callbacks write into its elements by index.
    std::vector<std::promise<WriteStatus>> done(1000);
    for (int i = 0; i < 1000; ++i)
      store.put("Bench/doc" + std::to_string(i), body, [&done, i](WriteStatus s) { done[i].set_value(s); });
    int failed = 0;
    // Waiting here also keeps the promises alive until the last callback of the round has run.
    for (auto& d : done) failed += d.get_future().get() != WriteStatus::Ok;  // waits for every write
    ASSERT_EQ(failed, 0) << "round " << round;
  }
  auto wal = std::filesystem::file_size(file + "-wal");
  // A log that never started over would hold all the rounds, about three times the checkpoint
  // size. The bound of 2.5 lies below that and still allows checkpoints to lag behind the writes.
  EXPECT_LT(wal, 2.5 * GroupCommitWriter::kCheckpointBytes) << "the log kept growing";
}

}  // namespace
}  // namespace vorkan::server
