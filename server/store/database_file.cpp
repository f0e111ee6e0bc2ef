#include "server/store/database_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "server/log/log.h"
#include "server/store/data_folder.h"
#include "server/store/integrity_check.h"
#include "server/store/sqlite_db.h"
#include "server/store/wal_check.h"

namespace vorkan::server {
namespace {

constexpr const char* kFileName = "vorkan.db";
constexpr const char* kRestoreOrAllow =
    "Restore it from a backup, or start with --allow-damaged-database to serve what is intact (damaged rows "
    "are refused).";

bool is_missing_or_empty(const std::string& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return error || size == 0;
}

bool has_tables(SqliteDb& db) {
  Statement q(db.handle(), "SELECT count(*) FROM sqlite_schema WHERE type = 'table'");
  return q.step() == SQLITE_ROW && q.integer(0) > 0;
}

// Reads the file once from start to end, when it fits in the free memory
// twice: the integrity check then finds its pages in the page cache instead
// of reading them one by one in the order of the trees (a cold 1 GB store:
// 13 s of scattered reads against 1.5 s of one sequential read).
void read_ahead(const std::string& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  const long free_pages = ::sysconf(_SC_AVPHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  if (error || free_pages <= 0 || page <= 0 || size > static_cast<std::uintmax_t>(free_pages) * page / 2) return;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::vector<char> buffer(1 << 20);
  while (::read(fd, buffer.data(), buffer.size()) > 0) {
  }
  ::close(fd);
}

// Stops the start on a damaged WAL, leaving it as it is, unless the operator
// asked to start from the last good commit; then a copy is kept first.
void check_write_ahead_log(const DataFolder& folder, const std::string& file, const DatabaseStartOptions& options) {
  const std::string wal = file + "-wal";
  const WalFindings findings = check_wal_file(wal);
  if (!findings.damaged()) return;
  const std::string kept = wal + ".damaged-" + std::to_string(std::time(nullptr));
  if (!options.discard_damaged_wal)
    throw std::runtime_error("the write-ahead log " + wal + " is damaged: " + findings.describe() +
                             ". Nothing was changed. `vorkan-admin check " + folder.path() +
                             "` reports the store's state. Restore the data folder from a backup, or start with "
                             "--discard-damaged-wal to start from the last good commit on purpose (the log is "
                             "first copied beside it; the writes after the damage are lost).");
  std::filesystem::copy_file(wal, kept);
  log_failure("wal_damage_discarded", {{"damage", findings.describe()}, {"kept_as", kept}});
}

// Why the rows of the indexes' tables cannot be trusted ("" when every row
// of each matches its checksum).
std::string rows_behind(SqliteDb& db, const std::set<std::string>& indexes,
                        const std::vector<ChecksummedTable>& tables) {
  for (const auto& index : indexes) {
    const std::string table = table_of_index(db, index);
    const ChecksummedTable* checked = nullptr;
    for (const auto& t : tables)
      if (t.table == table) checked = &t;
    if (!checked) return "the index " + index + " of the table " + table + " disagrees with its rows";
    const RowFindings rows = check_rows(db, *checked);
    if (!rows.checked)
      return "the index " + index + " disagrees with the table " + table + ", whose rows cannot be checked (" +
             (rows.problem.empty() ? "no checksums" : rows.problem) + ")";
    if (rows.damaged > 0) {
      std::string names;
      for (const auto& name : rows.damaged_names) names += (names.empty() ? "" : ", ") + checked->named_by + " \"" + name + "\"";
      return "the table " + table + " has " + std::to_string(rows.damaged) + " damaged rows (" + names +
             ") that its index " + index + " no longer finds where they were written";
    }
  }
  return {};
}

// Rebuilds indexes whose entries alone are wrong; the findings of a second
// check, or the findings as they were when the rows behind them are damaged
// too (`why` says so).
IntegrityFindings rebuild_damaged_indexes(SqliteDb& db, IntegrityFindings findings,
                                          const DatabaseStartOptions& options, std::string* why) {
  if (!findings.only_index_entries()) return findings;
  *why = rows_behind(db, findings.indexes, options.checksummed_tables);
  if (!why->empty()) return findings;
  for (const auto& index : findings.indexes) {
    if (!rebuild_index(db, index)) {
      *why = "the index " + index + " could not be rebuilt: " + db.last_error();
      return findings;
    }
    log_failure("index_rebuilt", {{"index", index}, {"table", table_of_index(db, index)}});
  }
  return check_integrity(db);
}

}  // namespace

std::string open_database_file(const DataFolder& folder, const DatabaseStartOptions& options) {
  const std::string file = folder.file(kFileName);
  const bool held_a_store = folder.held_a_store();
  const bool empty = is_missing_or_empty(file);
  auto refuse_empty = [&] {
    throw std::runtime_error("the database " + file +
                             " is missing or empty, but this data folder held a store: its data would be served "
                             "as gone. Restore the database from a backup, or start with --start-empty to begin "
                             "an empty store here on purpose.");
  };
  if (empty && held_a_store && !options.start_empty) refuse_empty();
  check_write_ahead_log(folder, file, options);
  SqliteDb db(file, true);
  if (empty) {
    // A new database gets 1 KB pages: a write puts its whole pages in the WAL,
    // and a profile document of under 1 KB then costs one such page instead of
    // 4 KB in every sync (an existing database keeps its page size).
    db.exec_or_throw("PRAGMA page_size=1024");
  }
  db.exec_or_throw("PRAGMA journal_mode=WAL");
  // A database file that SQLite reads as new (its pages lost) is empty too.
  if (!empty && held_a_store && !options.start_empty && !has_tables(db)) refuse_empty();
  read_ahead(file);
  std::string why;
  const IntegrityFindings findings = rebuild_damaged_indexes(db, check_integrity(db), options, &why);
  if (findings.sound()) return file;
  std::string where;
  for (const auto& object : findings.damaged) where += (where.empty() ? " in " : ", ") + object;
  const std::string what = why.empty() ? "is damaged" + where + " (" + findings.summary() + ")"
                                       : "is damaged: " + why + " (" + findings.summary() + ")";
  if (!options.allow_damage) throw std::runtime_error("the database " + file + " " + what + ". " + kRestoreOrAllow);
  log_failure("database_damaged", {{"problems", findings.summary()}});
  return file;
}

}  // namespace vorkan::server
