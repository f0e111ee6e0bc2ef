/*
 * Reads accounts on connections borrowed from the reader pool and queues every change on the
 * writer, which reports back through a callback. A row that is read counts only when its stored
 * checksum matches one recomputed from its columns. create and rotate_refresh share a
 * heap-allocated result between two steps: the apply step fills it in on the writer's connection,
 * and the done step reads it once the commit is known. A success that was not committed is
 * therefore never reported as one.
 */
#include "server/auth/pg_account_store.h"

#include "server/auth/account_checksums.h"
#include "server/log/log.h"

namespace vorkan::server {
namespace {

// find() reads these columns by position: 0 to 4 fill Account, 5 is created_at and 6 the sum, so a
// change of order here must be made there too. coalesce undoes the nullif of kInsertAccount, so an
// account without a subject has an empty string in memory and NULL in the table.
#define VORKAN_ACCOUNT_COLUMNS \
  "SELECT uid, email, provider, password_hash, coalesce(google_subject, ''), created_at, sum FROM accounts "
constexpr PgStatement kByEmail{"account_by_email", VORKAN_ACCOUNT_COLUMNS "WHERE provider = 'Vorkan' AND email = $1"};
constexpr PgStatement kByUid{"account_by_uid", VORKAN_ACCOUNT_COLUMNS "WHERE uid = $1"};
constexpr PgStatement kBySubject{"account_by_subject",
                                 VORKAN_ACCOUNT_COLUMNS "WHERE provider = 'Google' AND google_subject = $1"};
#undef VORKAN_ACCOUNT_COLUMNS
constexpr PgStatement kInsertAccount{
    "account_insert",
    "INSERT INTO accounts(uid, email, provider, password_hash, google_subject, created_at, sum) "
    "VALUES($1, $2, $3, $4, nullif($5, ''), $6, $7)"};
constexpr PgStatement kInsertRefresh{"refresh_insert",
                                     "INSERT INTO refresh_tokens(digest, uid, expires_at, sum) VALUES($1, $2, $3, $4)"};
constexpr PgStatement kTakeRefresh{"refresh_take",
                                   "DELETE FROM refresh_tokens WHERE digest = $1 RETURNING uid, expires_at, sum"};
constexpr PgStatement kRevokeAll{"refresh_revoke_all", "DELETE FROM refresh_tokens WHERE uid = $1"};

// Whether the sum column `column` of `row` is `expected`; a row without one
// (or with another) is logged as damaged, by its table and its owner's uid
// (never a digest or a hash).
bool row_is_intact(const PgResult& rows, int column, long long expected, std::string_view table,
                   std::string_view uid) {
  // The null test comes first, so that a missing sum counts as damage and is not read as a number.
  if (!rows.is_null(0, column) && rows.integer(0, column) == expected) return true;
  log_failure("row_damaged", {{"table", table}, {"uid", uid}});
  return false;
}

// create, add_refresh and rotate_refresh all build their insert here, so the column order and the
// checksum cannot differ between them.
PgCommand insert_refresh(const RefreshRecord& r) {
  return PgCommand(kInsertRefresh,
                   {r.digest, r.uid, std::to_string(r.expires_at), std::to_string(refresh_checksum(r))});
}

}  // namespace

// Gives three kinds of answer: an empty lookup when no row matches, the account when its row is
// intact, and no account with the second member true when the read failed or the row is damaged.
// Callers can thus tell "no such account" from "cannot tell".
AccountLookup PgAccountStore::find(const PgStatement& statement, const std::string& value) {
  try {
    auto db = readers_.borrow();
    PgResult rows = db->run(statement, {value});
    if (rows.rows() == 0) return {};
    Account account{rows.text(0, 0), rows.text(0, 1), rows.text(0, 2), rows.text(0, 3), rows.text(0, 4)};
    // The sum also covers created_at, which Account does not carry.
    if (row_is_intact(rows, 6, account_checksum(account, rows.integer(0, 5)), "accounts", account.uid))
      return {std::move(account)};
  } catch (const PgError& e) {
    log_failure("account_read_failed", {{"error", e.what()}});
  }
  return {std::nullopt, true};
}

AccountLookup PgAccountStore::find_by_email(const std::string& email) { return find(kByEmail, email); }
AccountLookup PgAccountStore::find_by_uid(const std::string& uid) { return find(kByUid, uid); }
AccountLookup PgAccountStore::find_by_google_subject(const std::string& subject) { return find(kBySubject, subject); }

void PgAccountStore::submit(std::function<bool(PgConnection&)> apply, std::function<void(bool)> done) {
  // done is copied, not moved, because the next line still needs it when the queue refuses the
  // write.
  PgWriter::Write write{std::move(apply), done, std::nullopt, {}};
  if (!writer_.submit(std::move(write))) done(false);
}

void PgAccountStore::create(Account account, RefreshRecord refresh, std::function<void(CreateStatus)> done) {
  auto status = std::make_shared<CreateStatus>(CreateStatus::Failed);
  // Read once, outside the apply step, so that the stored time and the time in the checksum are
  // the same.
  const std::int64_t created_at = clock_.now_seconds();
  submit(
      [account = std::move(account), refresh = std::move(refresh), status, created_at](PgConnection& db) {
        *status = CreateStatus::Failed;
        try {
          db.run(kInsertAccount, {account.uid, account.email, account.provider, account.password_hash,
                                  account.google_subject, std::to_string(created_at),
                                  std::to_string(account_checksum(account, created_at))});
        } catch (const PgError& e) {
          // Only a uniqueness conflict is a verdict for the caller; other errors go on to the
          // writer.
          if (e.sqlstate() != kPgUniqueViolation) throw;
          *status = account.provider == "Google" ? CreateStatus::SubjectTaken : CreateStatus::EmailTaken;
          return false;
        }
        db.run(insert_refresh(refresh));
        *status = CreateStatus::Created;
        return true;
      },
      [status, done](bool committed) {
        // A conflict keeps its status although nothing was committed; only Created without a
        // commit turns into Failed.
        done(committed || *status != CreateStatus::Created ? *status : CreateStatus::Failed);
      });
}

void PgAccountStore::add_refresh(RefreshRecord refresh, std::function<void(bool)> done) {
  if (!writer_.submit(PgWriter::command_write(insert_refresh(refresh), done))) done(false);
}

void PgAccountStore::rotate_refresh(std::string old_digest, std::int64_t now, RefreshRecord fresh,
                                    std::function<void(RefreshRotation)> done) {
  using Status = RefreshRotation::Status;
  auto outcome = std::make_shared<RefreshRotation>();
  submit(
      [old_digest = std::move(old_digest), now, fresh = std::move(fresh), outcome](PgConnection& db) mutable {
        *outcome = {};
        // Taken out in one statement: of two servers rotating the same token
        // at once, the second finds it gone.
        PgResult rows = db.run(kTakeRefresh, {old_digest});
        if (rows.rows() == 0) {
          outcome->status = Status::Unknown;
          return false;
        }
        const RefreshRecord old{old_digest, rows.text(0, 0), rows.integer(0, 1)};
        if (!row_is_intact(rows, 2, refresh_checksum(old), "refresh_tokens", old.uid)) return false;
        // The expiry second itself is too late: a token with expires_at 1000 rotates at 999 and is
        // Unknown at 1000.
        if (old.expires_at <= now) {
          outcome->status = Status::Unknown;
          return false;
        }
        // The owner comes from the stored row, whatever uid the caller passed, and must be set
        // before insert_refresh writes and sums the record.
        fresh.uid = old.uid;
        db.run(insert_refresh(fresh));
        *outcome = {Status::Rotated, fresh.uid};
        return true;
      },
      [outcome, done](bool committed) {
        // Without a commit the fresh token is not stored, so the caller gets a default result
        // instead of Rotated.
        done(outcome->status == Status::Rotated && !committed ? RefreshRotation{} : *outcome);
      });
}

void PgAccountStore::revoke_all(std::string uid, std::function<void(bool)> done) {
  if (!writer_.submit(PgWriter::command_write(PgCommand(kRevokeAll, {uid}), done))) done(false);
}

}  // namespace vorkan::server
