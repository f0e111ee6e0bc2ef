/*
 * Adds and fills a table's checksum column, and later compares each row with its stored sum. Both
 * passes select the key first and the fields after it, so the table's one checksum function reads
 * either statement. Filling throws on failure, while checking reports trouble in its findings.
 */
#include "server/store/checksum_column.h"

#include <stdexcept>

namespace vorkan::server {
namespace {

constexpr std::size_t kNamedDamagedRows = 3;
constexpr std::int64_t kRowsPerProgress = 65536;

bool has_checksum_column(SqliteDb& db, const std::string& table) {
  Statement columns(db.handle(), "SELECT name FROM pragma_table_info(?1)");
  columns.bind(1, table);
  while (columns.step() == SQLITE_ROW)
    if (columns.text(0) == "sum") return true;
  return false;
}

}  // namespace

void add_checksum_column(SqliteDb& db, const ChecksummedTable& table) {
  if (has_checksum_column(db, table.table)) return;
  // Takes the write lock at once, so no other connection changes rows between adding the column
  // and filling it. SQLite rolls back the ALTER too, so a failed fill leaves no column and the
  // next call starts over.
  db.exec_or_throw("BEGIN IMMEDIATE");
  try {
    db.exec_or_throw(("ALTER TABLE " + table.table + " ADD COLUMN sum INTEGER").c_str());
    const std::string select =
        "SELECT " + table.key + ", " + table.fields + " FROM " + table.table + " WHERE sum IS NULL";
    const std::string update = "UPDATE " + table.table + " SET sum = ?2 WHERE " + table.key + " = ?1";
    Statement missing(db.handle(), select.c_str());
    Statement fill(db.handle(), update.c_str());
    while (missing.step() == SQLITE_ROW) {
      fill.reset();
      fill.bind(1, missing.text(0));
      fill.bind(2, table.checksum(missing));
      if (fill.step() != SQLITE_DONE) throw std::runtime_error("cannot store checksums: " + db.last_error());
    }
  } catch (...) {
    db.exec("ROLLBACK");
    throw;
  }
  db.exec_or_throw("COMMIT");
}

RowFindings check_rows(SqliteDb& db, const ChecksummedTable& table,
                       const std::function<void(std::int64_t rows)>& progress) {
  RowFindings findings;
  try {
    // Returns with checked false and no problem text, which tells a missing column from a failed
    // read.
    if (!has_checksum_column(db, table.table)) return findings;
    const std::string select =
        "SELECT " + table.key + ", " + table.fields + ", sum, " + table.named_by + " FROM " + table.table;
    Statement rows(db.handle(), select.c_str());
    // The sum and the name are the last two columns however many fields there are: a key and three
    // fields make six columns, so sum is 4.
    const int sum = rows.column_count() - 2;
    int rc;
    while ((rc = rows.step()) == SQLITE_ROW) {
      ++findings.rows;
      if (rows.is_null(sum) || rows.integer(sum) != table.checksum(rows)) {
        ++findings.damaged;
        if (findings.damaged_names.size() < kNamedDamagedRows) findings.damaged_names.push_back(rows.text(sum + 1));
      }
      if (progress && findings.rows % kRowsPerProgress == 0) progress(findings.rows);
    }
    // The counts up to the failure are kept, but checked stays false.
    if (rc != SQLITE_DONE) {
      findings.problem = db.last_error();
      return findings;
    }
    findings.checked = true;
  } catch (const std::exception& e) {
    findings.problem = e.what();
  }
  return findings;
}

}  // namespace vorkan::server
