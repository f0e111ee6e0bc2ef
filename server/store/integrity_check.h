#pragma once
#include <set>
#include <string>
#include <vector>

#include "server/store/sqlite_db.h"

namespace vorkan::server {

// What SQLite's full integrity check (tables, indexes and the agreement of
// every index with its table's rows) found, sorted by what it concerns.
struct IntegrityFindings {
  std::vector<std::string> problems;  // its first lines, as SQLite wrote them
  // Indexes whose entries disagree with their table's rows: missing, extra or
  // changed entries. Either the index or the row's indexed columns changed.
  std::set<std::string> indexes;
  // Tables (or indexes) whose pages are damaged, or whose rows break the
  // table's own constraints; "the database file" for damage of the file's
  // own bookkeeping (free pages, pages used twice or never).
  std::set<std::string> damaged;

  bool sound() const { return problems.empty(); }
  // Only the entries of indexes disagree with their rows.
  bool only_index_entries() const { return !problems.empty() && damaged.empty(); }
  // The problems in one line.
  std::string summary() const;
};

// Runs SQLite's full integrity check over the whole database.
IntegrityFindings check_integrity(SqliteDb& db);

// The table an index belongs to ("" when there is no such index).
std::string table_of_index(SqliteDb& db, const std::string& index);

// Rebuilds an index from its table's rows; false (the error in the
// connection's last error) when it could not.
bool rebuild_index(SqliteDb& db, const std::string& index);

}  // namespace vorkan::server
