/*
 * Runs the console's reads and writes on the SQLite store. Reads share one connection, opened on
 * first use and guarded by a mutex, so they run one at a time. read() turns a standard exception
 * into nullopt and drops the connection, and the next read opens a new one. Loops over rows must
 * end in SQLITE_DONE; another code is thrown, so a list cut short by an error is not returned as
 * if complete. Writes go to the shared GroupCommitWriter and report success only once committed.
 */
#include "server/console/sqlite_console_queries.h"

#include <filesystem>

#include "server/console/search_text.h"
#include "server/log/log.h"
#include "server/store/checksum.h"

namespace vorkan::server {
namespace {

// A profile member, read only from a document that is valid JSON (an index
// expression must not fail on any row the game may store).
#define VORKAN_MEMBER(member) "(CASE WHEN json_valid(body) THEN json_extract(body, '$." member "') END)"
// The name a search compares: the profile's Name, ASCII letters in lower case.
#define VORKAN_NAME_KEY "lower(" VORKAN_MEMBER("Name") ")"
// '0' is the byte right after '/', so the range from 'User/' up to 'User0' holds just the paths
// that start with 'User/'.
#define VORKAN_PROFILES "path >= 'User/' AND path < 'User0'"

// IF NOT EXISTS goes by the name alone. After a change to VORKAN_NAME_KEY or VORKAN_PROFILES a
// database keeps its old name index, which the changed name search can no longer use, so such a
// change needs a new index name as well.
constexpr const char* kSetUp[] = {
    "CREATE TABLE IF NOT EXISTS console_operators(name TEXT PRIMARY KEY, password_hash TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS console_disabled(uid TEXT PRIMARY KEY)",
    "CREATE TABLE IF NOT EXISTS console_audit(id INTEGER PRIMARY KEY, at INTEGER NOT NULL, operator TEXT NOT NULL, "
    "action TEXT NOT NULL, target TEXT NOT NULL, before TEXT NOT NULL, after TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS console_accounts_by_email ON accounts(email, uid)",
    "CREATE INDEX IF NOT EXISTS console_profiles_by_name ON docs(" VORKAN_NAME_KEY ", path) WHERE " VORKAN_PROFILES,
};

// The columns every search gives, in PlayerRow's order, then its order key's two parts.
#define VORKAN_PLAYER_COLUMNS                                                                        \
  "SELECT a.uid, a.email, a.created_at, " VORKAN_MEMBER("Name") ", " VORKAN_MEMBER("uID") ", "       \
  "(SELECT max(expires_at) FROM refresh_tokens r WHERE r.uid = a.uid), "
// A left join, so an account without a profile document is still found, with null profile members.
#define VORKAN_WITH_PROFILE " FROM accounts a LEFT JOIN docs ON path = 'User/' || a.uid "

// Inside the subquery, body belongs to the UIDs/ document, as the innermost docs wins over the
// profile joined outside.
constexpr const char* kByShortId =
    VORKAN_PLAYER_COLUMNS "a.uid, ''" VORKAN_WITH_PROFILE
    "WHERE a.uid = (SELECT " VORKAN_MEMBER("OrignalID") " FROM docs WHERE path = 'UIDs/' || ?1)";
// The pair compares by email first and by uid only between equal emails, which is the order of
// console_accounts_by_email, so a page resumes exactly after its last row.
constexpr const char* kByEmail =
    VORKAN_PLAYER_COLUMNS "a.email, a.uid" VORKAN_WITH_PROFILE
    "WHERE a.email >= ?1 AND a.email < ?2 AND (a.email, a.uid) > (?3, ?4) ORDER BY a.email, a.uid LIMIT ?5";
// The limit is ?5 although there is no ?4, so that players() can bind it at the same place for
// each paged search.
constexpr const char* kByUid =
    VORKAN_PLAYER_COLUMNS "a.uid, ''" VORKAN_WITH_PROFILE
    "WHERE a.uid >= ?1 AND a.uid < ?2 AND a.uid > ?3 ORDER BY a.uid LIMIT ?5";
// From the name index to the accounts; the terms repeat the index's own
// expression and condition so that SQLite uses it.
constexpr const char* kByName =
    VORKAN_PLAYER_COLUMNS VORKAN_NAME_KEY ", path FROM docs JOIN accounts a ON a.uid = substr(path, 6) "
    "WHERE " VORKAN_PROFILES " AND " VORKAN_NAME_KEY " >= ?1 AND " VORKAN_NAME_KEY " < ?2 AND (" VORKAN_NAME_KEY
    ", path) > (?3, ?4) ORDER BY " VORKAN_NAME_KEY ", path LIMIT ?5";
// Every profile is read: a gift card's page, not a search.
constexpr const char* kRedeemers =
    "SELECT substr(path, 6), " VORKAN_MEMBER("Name") " FROM docs WHERE " VORKAN_PROFILES " AND json_valid(body) AND "
    "json_type(body, '$.Gifts') = 'array' AND EXISTS(SELECT 1 FROM json_each(body, '$.Gifts') WHERE value = ?1) "
    "ORDER BY path LIMIT ?2";
// max over no refresh tokens is null, which account() turns into an unset last sign-in.
constexpr const char* kAccount =
    "SELECT a.uid, a.email, a.provider, a.created_at, (SELECT max(expires_at) FROM refresh_tokens r WHERE r.uid = "
    "a.uid), EXISTS(SELECT 1 FROM console_disabled d WHERE d.uid = a.uid) FROM accounts a WHERE a.uid = ?1";
constexpr const char* kDocuments =
    "SELECT path, body, sum FROM docs WHERE path >= ?1 AND path < ?2 AND path > ?3 ORDER BY path LIMIT ?4";
constexpr const char* kDocument = "SELECT path, body, sum FROM docs WHERE path = ?1";

#undef VORKAN_WITH_PROFILE
#undef VORKAN_PLAYER_COLUMNS
#undef VORKAN_PROFILES
#undef VORKAN_NAME_KEY
#undef VORKAN_MEMBER

// The body is fetched whether or not the text is wanted, as size and checksum are computed from
// it. Moving it out comes last, since nothing may read body afterwards.
DocumentRow document_row(const Statement& q, bool with_text) {
  DocumentRow row;
  row.path = q.text(0);
  std::string body = q.text(1);
  row.size = body.size();
  row.checksum = q.is_null(2) ? 0 : q.integer(2);
  // A missing sum does not count as a match, even if document_checksum gave the same 0 that stands
  // in for it above.
  row.checksum_ok = !q.is_null(2) && row.checksum == document_checksum(body);
  if (with_text) row.text = std::move(body);
  return row;
}

}  // namespace

SqliteConsoleQueries::SqliteConsoleQueries(const std::string& file, GroupCommitWriter& writer,
                                           std::int64_t refresh_lifetime_seconds, std::int64_t checked_at)
    : file_(file), writer_(writer), refresh_lifetime_(refresh_lifetime_seconds), checked_at_(checked_at) {
  // Uses a connection of its own, which ends with the constructor. A statement that fails throws
  // from here, so no object exists without its tables and indexes.
  SqliteDb db(file, false);
  for (const char* sql : kSetUp) db.exec_or_throw(sql);
}

SqliteConsoleQueries::~SqliteConsoleQueries() = default;

template <class T, class F>
std::optional<T> SqliteConsoleQueries::read(F&& read) {
  // Held until the lambda has returned, since all reads step their statements on the one shared
  // connection.
  std::lock_guard lock(mutex_);
  try {
    if (!reader_) reader_ = std::make_unique<SqliteDb>(file_, false);
    return read(reader_->handle());
  } catch (const std::exception& e) {
    log_failure("console_read_failed", {{"error", e.what()}});
    // The lambda's Statement was destroyed as the exception left it, so nothing still uses the
    // connection when it is dropped here.
    reader_.reset();
    return std::nullopt;
  }
}

std::optional<std::vector<PlayerRow>> SqliteConsoleQueries::players(PlayerMatch match, const std::string& text,
                                                                    const OrderKey& after, std::size_t limit) {
  return read<std::vector<PlayerRow>>([&](sqlite3* db) -> std::optional<std::vector<PlayerRow>> {
    const char* sql = match == PlayerMatch::ShortId ? kByShortId
                      : match == PlayerMatch::Email ? kByEmail
                      : match == PlayerMatch::Uid   ? kByUid
                                                    : kByName;
    Statement q(db, sql);
    const std::string from = match == PlayerMatch::Uid ? text : ascii_lower(text);
    q.bind(1, from);
    // Binds only what the chosen statement names: the short id lookup has ?1 alone, and the uid
    // search has no ?4. SQLite reports an error for an index above a statement's highest
    // parameter.
    if (match != PlayerMatch::ShortId) {
      q.bind(2, prefix_end(from));
      q.bind(3, after.first);
      if (match != PlayerMatch::Uid) q.bind(4, after.second);
      q.bind(5, static_cast<long long>(limit));
    }
    std::vector<PlayerRow> rows;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
      // The texts in columns 3 and 4 come before the creation time of column 2, as PlayerRow
      // orders them. The last pair is the order key to resume from.
      PlayerRow row{q.text(0), q.text(1), q.text(3), q.text(4), q.integer(2), std::nullopt,
                    {q.text(6), q.text(7)}};
      // With a lifetime of 3600, a newest token that expires at 10000 gives a last sign-in of
      // 6400.
      if (!q.is_null(5)) row.last_sign_in = q.integer(5) - refresh_lifetime_;
      rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    return rows;
  });
}

std::optional<std::optional<AccountDetails>> SqliteConsoleQueries::account(const std::string& uid) {
  return read<std::optional<AccountDetails>>([&](sqlite3* db) -> std::optional<std::optional<AccountDetails>> {
    Statement q(db, kAccount);
    q.bind(1, uid);
    const int rc = q.step();
    // The inner optional is spelled out on purpose: a plain nullopt here would empty the outer one
    // and report a failed read instead of an unknown account.
    if (rc == SQLITE_DONE) return std::optional<AccountDetails>();
    if (rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
    AccountDetails details{q.text(0), q.text(1), q.text(2), q.integer(3), std::nullopt, q.integer(5) != 0};
    if (!q.is_null(4)) details.last_sign_in = q.integer(4) - refresh_lifetime_;
    return details;
  });
}

std::optional<std::vector<DocumentRow>> SqliteConsoleQueries::documents(const std::string& prefix,
                                                                        const std::string& after, std::size_t limit) {
  return read<std::vector<DocumentRow>>([&](sqlite3* db) -> std::optional<std::vector<DocumentRow>> {
    Statement q(db, kDocuments);
    q.bind(1, prefix);
    q.bind(2, prefix_end(prefix));
    q.bind(3, after);
    q.bind(4, static_cast<long long>(limit));
    std::vector<DocumentRow> rows;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) rows.push_back(document_row(q, false));
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    return rows;
  });
}

std::optional<std::optional<DocumentRow>> SqliteConsoleQueries::document(const std::string& path) {
  return read<std::optional<DocumentRow>>([&](sqlite3* db) -> std::optional<std::optional<DocumentRow>> {
    Statement q(db, kDocument);
    q.bind(1, path);
    const int rc = q.step();
    if (rc == SQLITE_DONE) return std::optional<DocumentRow>();
    if (rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
    return document_row(q, true);
  });
}

std::optional<std::vector<PlayerRow>> SqliteConsoleQueries::redeemers(const std::string& card_id,
                                                                      std::size_t limit) {
  return read<std::vector<PlayerRow>>([&](sqlite3* db) -> std::optional<std::vector<PlayerRow>> {
    Statement q(db, kRedeemers);
    q.bind(1, card_id);
    q.bind(2, static_cast<long long>(limit));
    std::vector<PlayerRow> rows;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
      PlayerRow row;
      // Only uid and name are selected, so the other members of the row keep their defaults.
      row.uid = q.text(0);
      row.name = q.text(1);
      rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    return rows;
  });
}

std::optional<std::string> SqliteConsoleQueries::operator_hash(const std::string& name) {
  return read<std::string>([&](sqlite3* db) -> std::optional<std::string> {
    Statement q(db, "SELECT password_hash FROM console_operators WHERE name = ?1");
    q.bind(1, name);
    const int rc = q.step();
    // No such operator gives an empty text, while nullopt is left to failed reads.
    if (rc == SQLITE_DONE) return std::string();
    if (rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
    return q.text(0);
  });
}

std::optional<bool> SqliteConsoleQueries::disabled(const std::string& uid) {
  return read<bool>([&](sqlite3* db) -> std::optional<bool> {
    Statement q(db, "SELECT 1 FROM console_disabled WHERE uid = ?1");
    q.bind(1, uid);
    const int rc = q.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    return rc == SQLITE_ROW;
  });
}

std::optional<std::vector<AuditEntry>> SqliteConsoleQueries::audit_entries(std::int64_t before_id, std::size_t limit) {
  return read<std::vector<AuditEntry>>([&](sqlite3* db) -> std::optional<std::vector<AuditEntry>> {
    Statement q(db,
                "SELECT id, at, operator, action, target, before, after FROM console_audit "
                "WHERE ?1 = 0 OR id < ?1 ORDER BY id DESC LIMIT ?2");
    // A before_id of 0 switches the id bound off and starts at the newest entry.
    q.bind(1, static_cast<long long>(before_id));
    q.bind(2, static_cast<long long>(limit));
    std::vector<AuditEntry> entries;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW)
      entries.push_back({q.integer(0), q.integer(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6)});
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    return entries;
  });
}

// Measures the files instead of asking the database, so it needs neither the mutex nor the shared
// connection.
std::optional<StoreState> SqliteConsoleQueries::store_state() {
  std::error_code error;
  const auto database = std::filesystem::file_size(file_, error);
  if (error) return std::nullopt;
  // The write-ahead log may be absent, so an error here counts as size 0, unlike an error on the
  // database file above, which gives nullopt.
  const auto wal = std::filesystem::file_size(file_ + "-wal", error);
  return StoreState{static_cast<std::int64_t>(database), error ? 0 : static_cast<std::int64_t>(wal), checked_at_};
}

// Queues one statement with its texts bound to ?1, ?2 and so on. Only the pointer sql is kept
// until the writer runs apply, so it must outlive this call, as string literals do; the texts move
// into the closure.
void SqliteConsoleQueries::write(const char* sql, std::vector<std::string> texts, Done done) {
  // Shared by apply, which notes whether the statement ran to its end, and finish, which learns
  // whether the commit succeeded. done(true) needs both: if the step fails, ok is false and done
  // gets false even when the commit itself goes through.
  auto ok = std::make_shared<bool>(false);
  GroupCommitWriter::Write write;
  write.apply = [sql, texts = std::move(texts), ok](sqlite3* db) {
    Statement q(db, sql);
    for (std::size_t i = 0; i < texts.size(); ++i) q.bind(static_cast<int>(i + 1), texts[i]);
    return *ok = q.step() == SQLITE_DONE;
  };
  write.finish = [ok, done](bool committed) { done(committed && *ok); };
  // finish holds its own copy of done, so this one can still be called when the writer refuses the
  // write.
  if (!writer_.submit(std::move(write))) done(false);
}

void SqliteConsoleQueries::set_operator(const std::string& name, const std::string& hash, Done done) {
  // An existing name gets the new hash in place of its old one, so the same call adds an operator
  // and changes a password.
  write("INSERT INTO console_operators(name, password_hash) VALUES(?1, ?2) "
        "ON CONFLICT(name) DO UPDATE SET password_hash = excluded.password_hash",
        {name, hash}, std::move(done));
}

void SqliteConsoleQueries::set_disabled(const std::string& uid, bool disabled, Done done) {
  // Both statements also succeed when there is nothing to change: an account disabled twice keeps
  // one row, and enabling one that is not disabled deletes none.
  write(disabled ? "INSERT OR IGNORE INTO console_disabled(uid) VALUES(?1)" : "DELETE FROM console_disabled WHERE uid = ?1",
        {uid}, std::move(done));
}

void SqliteConsoleQueries::audit(AuditEntry entry, Done done) {
  // write() binds each value as text, so the time travels as decimal digits and the CAST makes an
  // integer of it again.
  write("INSERT INTO console_audit(at, operator, action, target, before, after) "
        "VALUES(CAST(?1 AS INTEGER), ?2, ?3, ?4, ?5, ?6)",
        {std::to_string(entry.time), entry.operator_name, entry.action, entry.target, entry.before, entry.after},
        std::move(done));
}

}  // namespace vorkan::server
