#include "server/store/database_file.h"

#include <filesystem>
#include <stdexcept>

#include "server/log/log.h"
#include "server/store/data_folder.h"
#include "server/store/sqlite_db.h"

namespace vorkan::server {
namespace {

constexpr const char* kFileName = "vorkan.db";
// Problems of the integrity check quoted in the message, at most.
constexpr int kQuotedProblems = 3;

bool is_missing_or_empty(const std::string& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return error || size == 0;
}

bool has_tables(SqliteDb& db) {
  Statement q(db.handle(), "SELECT count(*) FROM sqlite_schema WHERE type = 'table'");
  return q.step() == SQLITE_ROW && q.integer(0) > 0;
}

// "" when SQLite's quick check finds nothing wrong, else its first problems.
std::string quick_check_problems(SqliteDb& db) {
  const std::string sql = "PRAGMA quick_check(" + std::to_string(kQuotedProblems) + ")";
  Statement q(db.handle(), sql.c_str());
  std::string problems;
  int rc;
  while ((rc = q.step()) == SQLITE_ROW) {
    std::string line = q.text(0);
    if (line == "ok") continue;
    if (!problems.empty()) problems += "; ";
    problems += line;
  }
  if (rc != SQLITE_DONE) return problems.empty() ? db.last_error() : problems + "; " + db.last_error();
  return problems;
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
  if (const std::string problems = quick_check_problems(db); !problems.empty()) {
    if (!options.allow_damage)
      throw std::runtime_error("the database " + file + " is damaged (" + problems +
                               "). Restore it from a backup, or start with --allow-damaged-database to serve "
                               "what is intact (damaged documents are refused).");
    log_failure("database_damaged", {{"problems", problems}});
  }
  return file;
}

}  // namespace vorkan::server
