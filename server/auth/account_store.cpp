/*
 * Keeps accounts and refresh tokens in SQLite. Look-ups run directly on the calling thread,
 * through one connection opened on first use and guarded by a mutex, and compare the row's
 * checksum before the account is handed out. Changes are packed as a GroupCommitWriter::Write: its
 * apply step runs the statements and leaves the outcome in a shared object, and its finish step
 * combines that outcome with the commit result into the caller's answer. Success is reported only
 * from finish, after a commit.
 */
#include "server/auth/account_store.h"

#include "server/auth/account_checksums.h"
#include "server/log/log.h"
#include "server/store/checksum_column.h"

namespace vorkan::server {
namespace {

// Whether the sum column `column` of the current row is `expected`; a row
// without one (or with another) is logged as damaged, by its table and its
// owner's uid (never a digest or a hash).
bool row_is_intact(const Statement& q, int column, long long expected, std::string_view table, std::string_view uid) {
  // The null test comes first, so a missing sum is never compared as a number.
  if (!q.is_null(column) && q.integer(column) == expected) return true;
  log_failure("row_damaged", {{"table", table}, {"uid", uid}});
  return false;
}

// Binds the texts to ?1, ?2 and so on. A DELETE that matches no row still ends in SQLITE_DONE, so
// it counts as success.
bool run(sqlite3* db, const char* sql, std::initializer_list<std::string_view> texts) {
  Statement q(db, sql);
  int i = 1;
  for (auto t : texts) q.bind(i++, t);
  return q.step() == SQLITE_DONE;
}

// Returns false for a digest that is already stored, since digest is the primary key. The sum
// covers the uid, so r.uid must be final before the call.
bool insert_refresh(sqlite3* db, const RefreshRecord& r) {
  Statement q(db, "INSERT INTO refresh_tokens(digest, uid, expires_at, sum) VALUES(?1, ?2, ?3, ?4)");
  q.bind(1, r.digest);
  q.bind(2, r.uid);
  q.bind(3, static_cast<long long>(r.expires_at));
  q.bind(4, refresh_checksum(r));
  return q.step() == SQLITE_DONE;
}

}  // namespace

AccountStore::AccountStore(const std::string& file, GroupCommitWriter& writer, const WallClock& clock)
    : file_(file), writer_(writer), clock_(clock) {
  // Used only to set up the tables; find opens a connection of its own.
  SqliteDb db(file, false);
  db.exec_or_throw(
      "CREATE TABLE IF NOT EXISTS accounts(uid TEXT PRIMARY KEY, email TEXT NOT NULL, provider TEXT NOT NULL, "
      "password_hash TEXT NOT NULL DEFAULT '', google_subject TEXT, created_at INTEGER NOT NULL, sum INTEGER)");
  // Both unique indexes are partial: an e-mail is unique among "Vorkan" accounts and a subject
  // among "Google" ones. One address may therefore belong to a "Vorkan" account and a "Google"
  // account at once.
  db.exec_or_throw(
      "CREATE UNIQUE INDEX IF NOT EXISTS accounts_by_email ON accounts(email) WHERE provider = 'Vorkan'");
  db.exec_or_throw(
      "CREATE UNIQUE INDEX IF NOT EXISTS accounts_by_subject ON accounts(google_subject) WHERE provider = 'Google'");
  db.exec_or_throw(
      "CREATE TABLE IF NOT EXISTS refresh_tokens(digest TEXT PRIMARY KEY, uid TEXT NOT NULL, expires_at INTEGER "
      "NOT NULL, sum INTEGER)");
  db.exec_or_throw("CREATE INDEX IF NOT EXISTS refresh_by_uid ON refresh_tokens(uid)");
  // Tables from before the checksums get them for the rows they hold.
  for (const auto& table : checksummed_tables()) add_checksum_column(db, table);
}

// In the rows given to the lambdas, column 0 is the key and the listed columns follow in order, so
// created_at of an account is column 5. A change to a column list must be matched in the indexes.
// A null google_subject is read as '', the form account_checksum gets when the row is written.
std::vector<ChecksummedTable> AccountStore::checksummed_tables() {
  return {
      {"accounts", "uid", "email, provider, password_hash, coalesce(google_subject, ''), created_at", "uid",
       [](const Statement& row) {
         Account a{row.text(0), row.text(1), row.text(2), row.text(3), row.text(4)};
         return account_checksum(a, row.integer(5));
       }},
      {"refresh_tokens", "digest", "uid, expires_at", "uid",
       [](const Statement& row) { return refresh_checksum(RefreshRecord{row.text(0), row.text(1), row.integer(2)}); }},
  };
}

AccountStore::~AccountStore() = default;

// `where` becomes part of the SQL text, so it must be a fixed condition as in the three callers
// below; the looked-up value is only ever bound to ?1. The lock is held for the whole read because
// reader_ is shared by all look-ups.
AccountLookup AccountStore::find(const char* where, const std::string& value) {
  std::lock_guard lock(read_mutex_);
  try {
    // If opening throws, reader_ stays null and the next look-up tries again.
    if (!reader_) reader_ = std::make_unique<SqliteDb>(file_, false);
    std::string sql = std::string("SELECT uid, email, provider, password_hash, coalesce(google_subject, ''), "
                                  "created_at, sum FROM accounts WHERE ") + where;
    Statement q(reader_->handle(), sql.c_str());
    q.bind(1, value);
    int rc = q.step();
    // No row is a normal answer: no account, and `failed` left false.
    if (rc == SQLITE_DONE) return {};
    if (rc == SQLITE_ROW) {
      Account account{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4)};
      if (row_is_intact(q, 6, account_checksum(account, q.integer(5)), "accounts", account.uid))
        return {std::move(account)};
    } else {
      log_failure("account_read_failed", {{"error", reader_->last_error()}});
    }
  } catch (const std::exception& e) {
    log_failure("account_read_failed", {{"error", e.what()}});
  }
  // Reached for a damaged row, a failed step or an exception, so callers can tell these from an
  // account that does not exist.
  return {std::nullopt, true};
}

AccountLookup AccountStore::find_by_email(const std::string& email) {
  return find("provider = 'Vorkan' AND email = ?1", email);
}

AccountLookup AccountStore::find_by_uid(const std::string& uid) { return find("uid = ?1", uid); }

AccountLookup AccountStore::find_by_google_subject(const std::string& subject) {
  return find("provider = 'Google' AND google_subject = ?1", subject);
}

// The status is shared by apply, which sets it, and finish, which reports it. It starts as Failed,
// so a path that sets nothing is reported as a failure.
void AccountStore::create(Account account, RefreshRecord refresh, std::function<void(CreateStatus)> done) {
  auto status = std::make_shared<CreateStatus>(CreateStatus::Failed);
  GroupCommitWriter::Write write;
  // The creation time is read once, here, and the same value goes into the column and the
  // checksum; two readings could differ and make the row look damaged.
  write.apply = [account = std::move(account), refresh = std::move(refresh), status, created_at = clock_.now_seconds()](sqlite3* db) {
    Statement q(db,
                "INSERT INTO accounts(uid, email, provider, password_hash, google_subject, created_at, sum) "
                "VALUES(?1, ?2, ?3, ?4, nullif(?5, ''), ?6, ?7)");
    q.bind(1, account.uid);
    q.bind(2, account.email);
    q.bind(3, account.provider);
    q.bind(4, account.password_hash);
    q.bind(5, account.google_subject);
    q.bind(6, static_cast<long long>(created_at));
    q.bind(7, account_checksum(account, created_at));
    int rc = q.step();
    // The unique indexes decide between two sign-ups racing for the same address or subject: the
    // later insert ends here, even if its look-up beforehand found nothing.
    if (rc == SQLITE_CONSTRAINT) {
      *status = account.provider == "Google" ? CreateStatus::SubjectTaken : CreateStatus::EmailTaken;
      return false;
    }
    if (rc != SQLITE_DONE || !insert_refresh(db, refresh)) return false;
    *status = CreateStatus::Created;
    return true;
  };
  // A refusal such as EmailTaken is passed on although nothing was committed, but Created without
  // a commit becomes Failed.
  write.finish = [status, done](bool committed) {
    done(committed || *status != CreateStatus::Created ? *status : CreateStatus::Failed);
  };
  // finish holds its own copy of done, so done is still usable here after the write has been moved
  // away.
  if (!writer_.submit(std::move(write))) done(CreateStatus::Failed);
}

void AccountStore::add_refresh(RefreshRecord refresh, std::function<void(bool)> done) {
  auto ok = std::make_shared<bool>(false);
  GroupCommitWriter::Write write;
  write.apply = [refresh = std::move(refresh), ok](sqlite3* db) { return *ok = insert_refresh(db, refresh); };
  write.finish = [ok, done](bool committed) { done(committed && *ok); };
  if (!writer_.submit(std::move(write))) done(false);
}

// Looks up, checks, deletes and inserts within one apply step, so the old token's removal and the
// new one's arrival belong to the same write. The outcome starts as Failed and changes only where
// the cause is known.
void AccountStore::rotate_refresh(std::string old_digest, std::int64_t now, RefreshRecord fresh,
                                  std::function<void(RefreshRotation)> done) {
  using Status = RefreshRotation::Status;
  auto outcome = std::make_shared<RefreshRotation>();
  GroupCommitWriter::Write write;
  write.apply = [old_digest = std::move(old_digest), now, fresh = std::move(fresh), outcome](sqlite3* db) mutable {
    Statement q(db, "SELECT uid, expires_at, sum FROM refresh_tokens WHERE digest = ?1");
    q.bind(1, old_digest);
    int rc = q.step();
    // A missing digest is Unknown; a step that failed leaves the status at Failed. Both then leave
    // by the next line.
    if (rc == SQLITE_DONE) outcome->status = Status::Unknown;
    if (rc != SQLITE_ROW) return false;
    const RefreshRecord old{old_digest, q.text(0), q.integer(1)};
    if (!row_is_intact(q, 2, refresh_checksum(old), "refresh_tokens", old.uid)) return false;
    // A token is already expired in the second it names: with expires_at 1000 it can be rotated at
    // 999 but not at 1000.
    if (old.expires_at <= now) {
      outcome->status = Status::Unknown;
      return false;
    }
    // Must come before the insert, which stores the uid and includes it in the checksum.
    fresh.uid = old.uid;
    if (!run(db, "DELETE FROM refresh_tokens WHERE digest = ?1", {old_digest}) || !insert_refresh(db, fresh))
      return false;
    *outcome = {Status::Rotated, fresh.uid};
    return true;
  };
  // Only Rotated depends on the commit; Unknown stays Unknown when nothing was committed.
  write.finish = [outcome, done](bool committed) {
    done(outcome->status == Status::Rotated && !committed ? RefreshRotation{} : *outcome);
  };
  if (!writer_.submit(std::move(write))) done(RefreshRotation{});
}

// Succeeds also for a uid that has no tokens, as run does not count the deleted rows.
void AccountStore::revoke_all(std::string uid, std::function<void(bool)> done) {
  auto ok = std::make_shared<bool>(false);
  GroupCommitWriter::Write write;
  write.apply = [uid = std::move(uid), ok](sqlite3* db) {
    return *ok = run(db, "DELETE FROM refresh_tokens WHERE uid = ?1", {uid});
  };
  write.finish = [ok, done](bool committed) { done(committed && *ok); };
  if (!writer_.submit(std::move(write))) done(false);
}

}  // namespace vorkan::server
