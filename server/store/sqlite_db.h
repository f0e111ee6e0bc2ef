#pragma once
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorkan::server {

// An open SQLite connection; closes on destruction.
class SqliteDb {
 public:
  // Opens (creating when asked) the database file; throws std::runtime_error on failure.
  SqliteDb(const std::string& file, bool create);
  // Opens the database file for reading only (a check of a stopped store).
  struct ReadOnly {};
  SqliteDb(const std::string& file, ReadOnly);
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  sqlite3* handle() const { return db_; }
  // Runs SQL text without parameters; false (and the error in last_error) on failure.
  bool exec(const char* sql);
  // Runs SQL text without parameters; throws on failure (for set-up).
  void exec_or_throw(const char* sql);
  // The connection's last error text.
  std::string last_error() const;

 private:
  void open(const std::string& file, int flags);
  sqlite3* db_ = nullptr;
};

// A prepared statement with bound parameters; reset on each use.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Clears bindings and state for a new use.
  void reset();
  // Binds text (copied) or an integer to the 1-based parameter index.
  void bind(int index, std::string_view text);
  void bind(int index, long long value);
  // Steps once: SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // Runs a statement without parameters or rows to its end and resets it;
  // false on failure (the error is the connection's last error).
  bool run();
  // Column accessors for the current row.
  std::string text(int column) const;
  long long integer(int column) const;
  bool is_null(int column) const;
  // The number of columns a row of this statement has.
  int column_count() const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace vorkan::server
