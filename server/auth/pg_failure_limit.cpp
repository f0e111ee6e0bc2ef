/*
 * Stores one row per failed sign-in under "scope:key" and finds blocked keys by counting the rows
 * still inside the window. Each method returns at once when the limit is 0. A database error ends
 * in a log line and, for the two questions, in the answer "not blocked".
 */
#include "server/auth/pg_failure_limit.h"

#include "server/log/log.h"

namespace vorkan::server {
namespace {

// clock_timestamp() moves on within a transaction, where now() would stand still. The factor 1000
// gives milliseconds, the unit of window_ms_.
#define VORKAN_DB_NOW_MS "(extract(epoch FROM clock_timestamp()) * 1000)::bigint"
// The strict comparison here and the <= in kRecord split the rows without overlap: at time 100000
// with a window of 60000, a failure at 40001 counts and one at 40000 may be deleted.
constexpr PgStatement kCount{"failures_count",
                             "SELECT count(*) FROM signin_failures WHERE key = $1 AND at > " VORKAN_DB_NOW_MS " - $2"};
// Each failure also forgets the key's failures that have left the window.
constexpr PgStatement kRecord{"failures_record",
                              "WITH gone AS (DELETE FROM signin_failures WHERE key = $1 AND at <= " VORKAN_DB_NOW_MS
                              " - $2) INSERT INTO signin_failures(key, at) VALUES($1, " VORKAN_DB_NOW_MS ")"};
// Grouping applies the limit to each key alone: with a limit of 5, two keys with 3 failures each
// give 0, not a total of 6.
constexpr PgStatement kAnyBlocked{"failures_any_blocked",
                                  "SELECT count(*) FROM (SELECT key FROM signin_failures WHERE starts_with(key, $1) "
                                  "AND at > " VORKAN_DB_NOW_MS " - $2 GROUP BY key HAVING count(*) >= $3) blocked"};
#undef VORKAN_DB_NOW_MS
constexpr PgStatement kClear{"failures_clear", "DELETE FROM signin_failures WHERE key = $1"};
constexpr PgStatement kClearPrefix{"failures_clear_prefix", "DELETE FROM signin_failures WHERE starts_with(key, $1)"};

}  // namespace

bool PgFailureLimit::blocked(const std::string& key) {
  if (limit_ == 0) return false;
  try {
    auto db = db_.borrow();
    return db->run(kCount, {scope_ + ":" + key, window_ms_}).integer(0, 0) >= limit_;
  } catch (const PgError& e) {
    log_failure("signin_limit_unavailable", {{"error", e.what()}});
    return false;
  }
}

void PgFailureLimit::record_failure(const std::string& key) {
  if (limit_ == 0) return;
  try {
    auto db = db_.borrow();
    db->run(kRecord, {scope_ + ":" + key, window_ms_});
  } catch (const PgError& e) {
    log_failure("signin_limit_unavailable", {{"error", e.what()}});
  }
}

void PgFailureLimit::clear(const std::string& key) {
  if (limit_ == 0) return;
  try {
    auto db = db_.borrow();
    db->run(kClear, {scope_ + ":" + key});
  } catch (const PgError& e) {
    log_failure("signin_limit_unavailable", {{"error", e.what()}});
  }
}

bool PgFailureLimit::any_blocked(const std::string& prefix) {
  if (limit_ == 0) return false;
  try {
    auto db = db_.borrow();
    return db->run(kAnyBlocked, {scope_ + ":" + prefix, window_ms_, std::to_string(limit_)}).integer(0, 0) > 0;
  } catch (const PgError& e) {
    log_failure("signin_limit_unavailable", {{"error", e.what()}});
    return false;
  }
}

void PgFailureLimit::clear_prefix(const std::string& prefix) {
  if (limit_ == 0) return;
  try {
    auto db = db_.borrow();
    // The colon ends the scope, so even an empty prefix clears this scope only.
    db->run(kClearPrefix, {scope_ + ":" + prefix});
  } catch (const PgError& e) {
    log_failure("signin_limit_unavailable", {{"error", e.what()}});
  }
}

}  // namespace vorkan::server
