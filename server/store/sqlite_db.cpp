#include "server/store/sqlite_db.h"

#include <stdexcept>

namespace vorkan::server {

namespace {

// SQLite's Unix VFS that takes one exclusive lock on the database file for the
// whole process: its connections coordinate among themselves in memory, no
// other process can open the database meanwhile, and the WAL index lives in
// the process's heap instead of a memory-mapped -shm file (a mapped file whose
// disk fails kills the process with SIGBUS; the heap only sees I/O errors).
constexpr const char* kVfs = "unix-excl";

}  // namespace

SqliteDb::SqliteDb(const std::string& file, bool create) {
  open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0));
}

SqliteDb::SqliteDb(const std::string& file, ReadOnly) { open(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX); }

void SqliteDb::open(const std::string& file, int flags) {
  if (sqlite3_open_v2(file.c_str(), &db_, flags, kVfs) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open database: " + message);
  }
  sqlite3_busy_timeout(db_, 10000);
}

SqliteDb::~SqliteDb() { sqlite3_close_v2(db_); }

bool SqliteDb::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void SqliteDb::exec_or_throw(const char* sql) {
  if (!exec(sql)) throw std::runtime_error(std::string("database set-up failed: ") + last_error());
}

std::string SqliteDb::last_error() const { return sqlite3_errmsg(db_); }

Statement::Statement(sqlite3* db, const char* sql) {
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("cannot prepare statement: ") + sqlite3_errmsg(db));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void Statement::bind(int index, std::string_view text) {
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::bind(int index, long long value) { sqlite3_bind_int64(stmt_, index, value); }

int Statement::step() { return sqlite3_step(stmt_); }

bool Statement::run() {
  bool done = sqlite3_step(stmt_) == SQLITE_DONE;
  sqlite3_reset(stmt_);
  return done;
}

std::string Statement::text(int column) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

long long Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

}  // namespace vorkan::server
