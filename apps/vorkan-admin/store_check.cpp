/*
 * Checks a stopped server's store part by part and gathers one result line for each. CheckStore
 * first makes sure that the database exists and that no server holds the folder, then goes from
 * the WAL file to SQLite's own structures and on to the row checksums. The helpers turn findings
 * into lines whose first word, "ok" or "damaged", also decides the exit code. The shared lock is
 * held until CheckStore returns.
 */
#include "apps/vorkan-admin/store_check.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "server/auth/account_store.h"
#include "server/store/data_folder.h"
#include "server/store/document_store.h"
#include "server/store/integrity_check.h"
#include "server/store/wal_check.h"

namespace admin {
namespace {

namespace server = vorkan::server;

constexpr const char* kDatabase = "vorkan.db";

// Holds the data folder's lock shut to servers while the check runs; `held`
// is false when a server holds it.
class SharedFolderLock {
 public:
  explicit SharedFolderLock(const std::filesystem::path& dir) {
    // Without O_CREAT a missing lock file is not created, so the check adds none to the folder.
    fd_ = ::open((dir / server::DataFolder::kLockFile).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // The shared lock lets several checks run side by side, and LOCK_NB makes a conflict return at
    // once instead of waiting for the server to stop.
    held_ = fd_ < 0 || ::flock(fd_, LOCK_SH | LOCK_NB) == 0;
  }
  ~SharedFolderLock() {
    // Closing the descriptor also releases the lock.
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

std::string WalLine(const server::WalFindings& wal) {
  if (wal.damaged()) return "damaged wal: " + wal.describe();
  return "ok wal frames=" + std::to_string(wal.frames) + " good=" + std::to_string(wal.good_frames) +
         " last_commit=" + std::to_string(wal.last_good_commit);
}

std::string IntegrityLine(const server::IntegrityFindings& found) {
  if (found.sound()) return "ok tables-and-indexes";
  std::string objects;
  // Indexes come first, then the other damaged objects, in one comma-separated list.
  for (const auto& name : found.indexes) objects += (objects.empty() ? "" : ",") + name;
  for (const auto& name : found.damaged) objects += (objects.empty() ? "" : ",") + name;
  return "damaged tables-and-indexes objects=\"" + objects + "\" problems=\"" + found.summary() + "\"";
}

std::string RowsLine(const server::ChecksummedTable& table, const server::RowFindings& rows) {
  const std::string counts = " table=" + table.table + " rows=" + std::to_string(rows.rows);
  // Rows that could not be checked are reported as damaged, not passed over.
  if (!rows.checked)
    return "damaged rows" + counts + " problem=\"" + (rows.problem.empty() ? "no checksums" : rows.problem) + "\"";
  if (rows.damaged == 0) return "ok rows" + counts;
  std::string names;
  for (const auto& name : rows.damaged_names) names += (names.empty() ? "" : ",") + name;
  return "damaged rows" + counts + " damaged=" + std::to_string(rows.damaged) + " " + table.named_by + "=\"" + names +
         "\"";
}

}  // namespace

StoreCheckResult CheckStore(const std::filesystem::path& dir, const std::function<void(const std::string&)>& progress) {
  StoreCheckResult result;
  const std::filesystem::path database = dir / kDatabase;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(database, ec)) {
    result.exit_code = 2;
    result.error = "no store in " + dir.string() + " (" + database.string() + " is missing)";
    return result;
  }
  SharedFolderLock lock(dir);
  if (!lock.held()) {
    result.exit_code = 2;
    result.error = "a vorkan-server is running on " + dir.string() + "; stop it first (the check reads a stopped store)";
    return result;
  }
  // The only place where lines are added. One damaged line sets the code to 1 and no later "ok"
  // line sets it back, so new line builders must keep to these first words.
  auto record = [&](std::string line) {
    if (line.rfind("damaged", 0) == 0) result.exit_code = 1;
    result.lines.push_back(std::move(line));
  };
  progress("WAL frames");
  record(WalLine(server::check_wal_file(database.string() + "-wal")));

  // Reading the database through SQLite leaves a shared-memory file beside
  // it, which the server does not use: it goes again.
  const std::filesystem::path shm = database.string() + "-shm";
  // Noted before SQLite opens the database, so that only a file which this check brought about is
  // removed.
  const bool had_shm = std::filesystem::exists(shm, ec);
  try {
    // Scoped to the try block, so the connection is closed before the shared-memory file is
    // removed below.
    server::SqliteDb db(database.string(), server::SqliteDb::ReadOnly{});
    progress("tables and indexes");
    record(IntegrityLine(server::check_integrity(db)));
    std::vector<server::ChecksummedTable> tables = server::AccountStore::checksummed_tables();
    tables.push_back(server::DocumentStore::checksummed_table());
    for (const auto& table : tables) {
      progress("rows of " + table.table);
      record(RowsLine(table, server::check_rows(db, table, [&](std::int64_t rows) {
                        progress("rows of " + table.table + ": " + std::to_string(rows));
                      })));
    }
  } catch (const std::exception& e) {
    // A database that cannot be opened or read counts as damage, and the lines recorded so far are
    // kept.
    record(std::string("damaged database problem=\"") + e.what() + "\"");
  }
  if (!had_shm) std::filesystem::remove(shm, ec);
  return result;
}

}  // namespace admin
