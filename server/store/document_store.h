#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/store/checksum_column.h"
#include "server/store/document_cache.h"
#include "server/store/documents.h"
#include "server/store/group_commit_writer.h"
#include "server/store/sqlite_db.h"

namespace vorkan::server {

// JSON documents by path key: reads from the cache (database on a miss),
// writes through the group-commit writer; a write is reported only once it is
// durable and visible to every later read.
class DocumentStore : public Documents {
 public:
  // Creates the table when missing; file must be the writer's database.
  DocumentStore(const std::string& file, GroupCommitWriter& writer, std::size_t cache_entries);
  ~DocumentStore() override;

  // The documents table and how its rows' checksums are computed.
  static ChecksummedTable checksummed_table();

  VersionedText get_versioned(const std::string& key, bool* failed = nullptr) override;
  std::optional<std::string> get_children(const std::string& key, bool* failed = nullptr) override;
  void put_if(const std::string& key, std::optional<std::string> value, Precondition precondition,
              Written done) override;
  void transform_if(const std::string& key, Precondition precondition, Transform transform, Written done) override;

 private:
  struct ReadConnection;
  struct WriterStatements;
  std::unique_ptr<ReadConnection> acquire_reader();
  void release_reader(std::unique_ptr<ReadConnection> reader);
  // checksum: of the value to be written, when known before the transform runs.
  void submit(const std::string& key, bool needs_current, Precondition precondition, Transform transform,
              Written done, std::optional<long long> checksum);

  std::string file_;
  GroupCommitWriter& writer_;
  DocumentCache cache_;
  std::mutex readers_mutex_;
  std::vector<std::unique_ptr<ReadConnection>> readers_;
  std::unique_ptr<WriterStatements> writer_statements_;  // used on the writer thread only
};

}  // namespace vorkan::server
