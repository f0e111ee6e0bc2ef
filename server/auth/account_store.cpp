#include "server/auth/account_store.h"

#include "server/log/log.h"

namespace vorkan::server {
namespace {

bool run(sqlite3* db, const char* sql, std::initializer_list<std::string_view> texts) {
  Statement q(db, sql);
  int i = 1;
  for (auto t : texts) q.bind(i++, t);
  return q.step() == SQLITE_DONE;
}

bool insert_refresh(sqlite3* db, const RefreshRecord& r) {
  Statement q(db, "INSERT INTO refresh_tokens(digest, uid, expires_at) VALUES(?1, ?2, ?3)");
  q.bind(1, r.digest);
  q.bind(2, r.uid);
  q.bind(3, static_cast<long long>(r.expires_at));
  return q.step() == SQLITE_DONE;
}

}  // namespace

AccountStore::AccountStore(const std::string& file, GroupCommitWriter& writer, const WallClock& clock)
    : file_(file), writer_(writer), clock_(clock) {
  SqliteDb db(file, false);
  db.exec_or_throw(
      "CREATE TABLE IF NOT EXISTS accounts(uid TEXT PRIMARY KEY, email TEXT NOT NULL, provider TEXT NOT NULL, "
      "password_hash TEXT NOT NULL DEFAULT '', google_subject TEXT, created_at INTEGER NOT NULL)");
  db.exec_or_throw(
      "CREATE UNIQUE INDEX IF NOT EXISTS accounts_by_email ON accounts(email) WHERE provider = 'Vorkan'");
  db.exec_or_throw(
      "CREATE UNIQUE INDEX IF NOT EXISTS accounts_by_subject ON accounts(google_subject) WHERE provider = 'Google'");
  db.exec_or_throw(
      "CREATE TABLE IF NOT EXISTS refresh_tokens(digest TEXT PRIMARY KEY, uid TEXT NOT NULL, expires_at INTEGER "
      "NOT NULL)");
  db.exec_or_throw("CREATE INDEX IF NOT EXISTS refresh_by_uid ON refresh_tokens(uid)");
}

AccountStore::~AccountStore() = default;

std::optional<Account> AccountStore::find(const char* where, const std::string& value) {
  std::lock_guard lock(read_mutex_);
  try {
    if (!reader_) reader_ = std::make_unique<SqliteDb>(file_, false);
    std::string sql = std::string("SELECT uid, email, provider, password_hash, coalesce(google_subject, '') FROM "
                                  "accounts WHERE ") + where;
    Statement q(reader_->handle(), sql.c_str());
    q.bind(1, value);
    int rc = q.step();
    if (rc == SQLITE_ROW) return Account{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4)};
    if (rc != SQLITE_DONE) log_failure("account_read_failed", {{"error", reader_->last_error()}});
  } catch (const std::exception& e) {
    log_failure("account_read_failed", {{"error", e.what()}});
  }
  return std::nullopt;
}

std::optional<Account> AccountStore::find_by_email(const std::string& email) {
  return find("provider = 'Vorkan' AND email = ?1", email);
}

std::optional<Account> AccountStore::find_by_uid(const std::string& uid) { return find("uid = ?1", uid); }

std::optional<Account> AccountStore::find_by_google_subject(const std::string& subject) {
  return find("provider = 'Google' AND google_subject = ?1", subject);
}

void AccountStore::create(Account account, RefreshRecord refresh, std::function<void(CreateStatus)> done) {
  auto status = std::make_shared<CreateStatus>(CreateStatus::Failed);
  GroupCommitWriter::Write write;
  write.apply = [account = std::move(account), refresh = std::move(refresh), status, created_at = clock_.now_seconds()](sqlite3* db) {
    Statement q(db,
                "INSERT INTO accounts(uid, email, provider, password_hash, google_subject, created_at) "
                "VALUES(?1, ?2, ?3, ?4, nullif(?5, ''), ?6)");
    q.bind(1, account.uid);
    q.bind(2, account.email);
    q.bind(3, account.provider);
    q.bind(4, account.password_hash);
    q.bind(5, account.google_subject);
    q.bind(6, static_cast<long long>(created_at));
    int rc = q.step();
    if (rc == SQLITE_CONSTRAINT) {
      *status = account.provider == "Google" ? CreateStatus::SubjectTaken : CreateStatus::EmailTaken;
      return false;
    }
    if (rc != SQLITE_DONE || !insert_refresh(db, refresh)) return false;
    *status = CreateStatus::Created;
    return true;
  };
  write.finish = [status, done](bool committed) {
    done(committed || *status != CreateStatus::Created ? *status : CreateStatus::Failed);
  };
  if (!writer_.submit(std::move(write))) done(CreateStatus::Failed);
}

void AccountStore::add_refresh(RefreshRecord refresh, std::function<void(bool)> done) {
  auto ok = std::make_shared<bool>(false);
  GroupCommitWriter::Write write;
  write.apply = [refresh = std::move(refresh), ok](sqlite3* db) { return *ok = insert_refresh(db, refresh); };
  write.finish = [ok, done](bool committed) { done(committed && *ok); };
  if (!writer_.submit(std::move(write))) done(false);
}

void AccountStore::rotate_refresh(std::string old_digest, std::int64_t now, RefreshRecord fresh,
                                  std::function<void(std::optional<std::string>)> done) {
  auto owner = std::make_shared<std::optional<std::string>>();
  GroupCommitWriter::Write write;
  write.apply = [old_digest = std::move(old_digest), now, fresh = std::move(fresh), owner](sqlite3* db) mutable {
    Statement q(db, "SELECT uid, expires_at FROM refresh_tokens WHERE digest = ?1");
    q.bind(1, old_digest);
    if (q.step() != SQLITE_ROW || q.integer(1) <= now) return false;
    fresh.uid = q.text(0);
    if (!run(db, "DELETE FROM refresh_tokens WHERE digest = ?1", {old_digest}) || !insert_refresh(db, fresh))
      return false;
    *owner = fresh.uid;
    return true;
  };
  write.finish = [owner, done](bool committed) { done(committed ? *owner : std::nullopt); };
  if (!writer_.submit(std::move(write))) done(std::nullopt);
}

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
