#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/store/checksum_column.h"
#include "server/store/document_cache.h"
#include "server/store/group_commit_writer.h"
#include "server/store/sqlite_db.h"

namespace vorkan::server {

// Outcome of a document write.
enum class WriteStatus { Ok, Conflict, Forbidden, Unavailable, Failed };

// What a transform decides from the stored text: its status, and when it is
// Ok whether to write and what (nullopt deletes).
struct TransformResult {
  WriteStatus status = WriteStatus::Ok;
  bool write = false;
  std::optional<std::string> value;
};

// JSON documents by path key: reads from the cache (database on a miss),
// writes through the group-commit writer; a write is reported only once it is
// durable and visible to every later read.
class DocumentStore {
 public:
  using Done = std::function<void(WriteStatus)>;
  using Transform = std::function<TransformResult(const std::string* current)>;

  // Creates the table when missing; file must be the writer's database.
  DocumentStore(const std::string& file, GroupCommitWriter& writer, std::size_t cache_entries);
  ~DocumentStore();

  // The documents table and how its rows' checksums are computed.
  static ChecksummedTable checksummed_table();

  // The stored text at key; nullptr when nothing is stored. A database read
  // failure (logged) also gives nullptr and sets *failed when given.
  std::shared_ptr<const std::string> get(const std::string& key, bool* failed = nullptr);
  // The documents directly below key as one JSON object {child: document, ...};
  // nullopt when none, or on a read failure (logged; sets *failed when given).
  std::optional<std::string> get_children(const std::string& key, bool* failed = nullptr);
  // Replaces (or with nullopt deletes) the document at key.
  void put(const std::string& key, std::optional<std::string> value, Done done);
  // Reads the stored text and writes what transform decides, atomically with
  // respect to every other write.
  void transform(const std::string& key, Transform transform, Done done);

 private:
  struct ReadConnection;
  struct WriterStatements;
  std::unique_ptr<ReadConnection> acquire_reader();
  void release_reader(std::unique_ptr<ReadConnection> reader);
  // checksum: of the value to be written, when known before the transform runs.
  void submit(const std::string& key, bool needs_current, Transform transform, Done done,
              std::optional<long long> checksum);

  std::string file_;
  GroupCommitWriter& writer_;
  DocumentCache cache_;
  std::mutex readers_mutex_;
  std::vector<std::unique_ptr<ReadConnection>> readers_;
  std::unique_ptr<WriterStatements> writer_statements_;  // used on the writer thread only
};

}  // namespace vorkan::server
