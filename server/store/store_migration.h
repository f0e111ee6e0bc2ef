#pragma once
// Copies a SQLite store into a PostgreSQL one: every document, account,
// refresh-token digest and analytics event, with the checksums they were
// stored with (a damaged row stays damaged), and the ID token key so that
// tokens already issued stay valid. Rows go in chunks, each committed whole;
// rows already in the target are kept, so a run that was stopped is simply
// run again. At the end each table is verified: its row count and a digest
// of every row's fields must be the same on both sides.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorkan::server {

// Where a migration is, reported after every chunk.
struct MigrationProgress {
  std::string table;
  std::int64_t copied = 0;  // rows of this table read so far
  std::int64_t total = 0;   // rows of this table in the source
};

// One table's verification.
struct TableCheck {
  std::string table;
  std::int64_t source_rows = 0, target_rows = 0;
  std::uint64_t source_digest = 0, target_digest = 0;
  bool matches() const { return source_rows == target_rows && source_digest == target_digest; }
};

// Copies the store of data folder `sqlite_dir` into the database of
// `pg_conninfo` (its schema made when missing) and verifies it; throws
// std::runtime_error when either side cannot be used. The source must not be
// in use by a running server.
std::vector<TableCheck> migrate_sqlite_to_pg(const std::string& sqlite_dir, const std::string& pg_conninfo,
                                             const std::function<void(const MigrationProgress&)>& progress);

}  // namespace vorkan::server
