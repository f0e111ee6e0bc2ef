/*
 * Gives an older table its checksums: a table whose schema already lists `sum` is left alone, any
 * other is changed and filled under one write lock, so a failure leaves it as it was.
 */
#include "server/store/checksum_column.h"

#include <stdexcept>
#include <string>

namespace vorkan::server {

void add_checksum_column(SqliteDb& db, std::string_view table, std::string_view key, std::string_view fields,
                         const std::function<long long(const Statement& row)>& checksum) {
  const std::string name(table);
  {
    // The braces end this schema query before the transaction and the ALTER TABLE begin.
    Statement columns(db.handle(), "SELECT name FROM pragma_table_info(?1)");
    columns.bind(1, name);
    while (columns.step() == SQLITE_ROW)
      if (columns.text(0) == "sum") return;
  }
  db.exec_or_throw("BEGIN IMMEDIATE");
  try {
    db.exec_or_throw(("ALTER TABLE " + name + " ADD COLUMN sum INTEGER").c_str());
    const std::string select = "SELECT " + std::string(key) + ", " + std::string(fields) + " FROM " + name +
                               " WHERE sum IS NULL";
    const std::string update = "UPDATE " + name + " SET sum = ?2 WHERE " + std::string(key) + " = ?1";
    Statement missing(db.handle(), select.c_str());
    Statement fill(db.handle(), update.c_str());
    while (missing.step() == SQLITE_ROW) {
      // SQLite refuses new bindings on a statement that was stepped and not reset.
      fill.reset();
      fill.bind(1, missing.text(0));
      fill.bind(2, checksum(missing));
      if (fill.step() != SQLITE_DONE) throw std::runtime_error("cannot store checksums: " + db.last_error());
    }
  } catch (...) {
    // The error being handled is the one passed on, whatever the rollback returns.
    db.exec("ROLLBACK");
    throw;
  }
  db.exec_or_throw("COMMIT");
}

}  // namespace vorkan::server
