#include "server/store/pg_schema.h"

namespace vorkan::server {
namespace {

// The advisory lock that servers starting together take to set the schema up.
constexpr const char* kLockSql = "SELECT pg_advisory_lock(7405221)";
constexpr const char* kUnlockSql = "SELECT pg_advisory_unlock(7405221)";

// Documents keep their exact bytes (bytea) with their checksum; paths sort
// by their bytes ("C"), as the children of a path are a range of them. A
// table filled to 80% leaves room on each page for a row's next version, so
// that an update need not touch the path index.
constexpr const char* kTables = R"sql(
CREATE TABLE IF NOT EXISTS vorkan_schema(version integer NOT NULL);
CREATE TABLE IF NOT EXISTS docs(path text COLLATE "C" PRIMARY KEY, body bytea NOT NULL, sum bigint)
  WITH (fillfactor = 80);
CREATE TABLE IF NOT EXISTS accounts(uid text PRIMARY KEY, email text NOT NULL, provider text NOT NULL,
  password_hash text NOT NULL DEFAULT '', google_subject text, created_at bigint NOT NULL, sum bigint);
CREATE UNIQUE INDEX IF NOT EXISTS accounts_by_email ON accounts(email) WHERE provider = 'Vorkan';
CREATE UNIQUE INDEX IF NOT EXISTS accounts_by_subject ON accounts(google_subject) WHERE provider = 'Google';
CREATE TABLE IF NOT EXISTS refresh_tokens(digest text PRIMARY KEY, uid text NOT NULL, expires_at bigint NOT NULL,
  sum bigint);
CREATE INDEX IF NOT EXISTS refresh_by_uid ON refresh_tokens(uid);
CREATE TABLE IF NOT EXISTS analytics_events(id bigserial PRIMARY KEY, uid text NOT NULL, name text NOT NULL,
  params text NOT NULL, at bigint NOT NULL);
CREATE TABLE IF NOT EXISTS signing_key(id integer PRIMARY KEY CHECK (id = 1), secret bytea NOT NULL);
CREATE TABLE IF NOT EXISTS signin_failures(key text NOT NULL, at bigint NOT NULL);
CREATE INDEX IF NOT EXISTS signin_failures_by_key ON signin_failures(key, at);
CREATE TABLE IF NOT EXISTS ad_counts(unit text NOT NULL, format text NOT NULL, event text NOT NULL,
  count bigint NOT NULL, reward_amount double precision NOT NULL, PRIMARY KEY (unit, format, event));
)sql";

constexpr PgStatement kVersion{"schema_version", "SELECT max(version) FROM vorkan_schema HAVING count(*) > 0"};
constexpr std::string_view kPgUndefinedTable = "42P01";
constexpr PgStatement kRecordVersion{"schema_record_version", "INSERT INTO vorkan_schema(version) VALUES($1)"};

}  // namespace

namespace {

// The recorded version; 0 when the database has no schema yet.
int recorded_version(PgConnection& db) {
  try {
    PgResult found = db.run(kVersion);
    return found.rows() > 0 ? static_cast<int>(found.integer(0, 0)) : 0;
  } catch (const PgError& e) {
    if (e.sqlstate() == kPgUndefinedTable) return 0;
    throw;
  }
}

}  // namespace

void prepare_pg_schema(PgConnection& db) {
  db.exec(kLockSql);
  try {
    const int version = recorded_version(db);
    if (version > kPgSchemaVersion)
      throw PgError("the database's schema is version " + std::to_string(version) + ", newer than this server's (" +
                    std::to_string(kPgSchemaVersion) + "): run a vorkan-server that knows it");
    // A database already at this version needs no DDL, so that the servers
    // may run as a role that may not create tables.
    if (version < kPgSchemaVersion) {
      db.exec("BEGIN");
      db.exec(kTables);
      db.exec("DELETE FROM vorkan_schema");
      db.run(kRecordVersion, {std::to_string(kPgSchemaVersion)});
      db.exec("COMMIT");
    }
  } catch (const PgError&) {
    if (db.healthy()) {
      db.exec("ROLLBACK");
      db.exec(kUnlockSql);
    }
    throw;
  }
  db.exec(kUnlockSql);
}

}  // namespace vorkan::server
