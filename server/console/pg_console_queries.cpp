/*
 * Runs the console's reads and writes as PostgreSQL statements. Reads go through read(), which
 * borrows a pooled connection, hands it to a lambda and turns a PgError into nullopt. A missing
 * account or document is kept apart from such a failure: the outer optional is set and the inner
 * one empty. Writes go through submit() to the shared PgWriter and report by their Done callback.
 * Lists are paged by key, each page starting just after the last key of the page before, so no
 * offsets are counted.
 */
#include "server/console/pg_console_queries.h"

#include "server/console/search_text.h"
#include "server/log/log.h"
#include "server/store/checksum.h"

namespace vorkan::server {
namespace {

// The indexes carry COLLATE "C" because the email and uid searches compare with it. The bound from
// prefix_end relies on byte order, and an index in another collation could not serve those
// comparisons.
constexpr const char* kSetUp = R"sql(
CREATE TABLE IF NOT EXISTS console_operators(name text PRIMARY KEY, password_hash text NOT NULL);
CREATE TABLE IF NOT EXISTS console_disabled(uid text PRIMARY KEY);
CREATE TABLE IF NOT EXISTS console_audit(id bigserial PRIMARY KEY, at bigint NOT NULL, operator text NOT NULL,
  action text NOT NULL, target text NOT NULL, before text NOT NULL, after text NOT NULL);
CREATE INDEX IF NOT EXISTS console_accounts_by_email ON accounts((email COLLATE "C"), (uid COLLATE "C"));
CREATE INDEX IF NOT EXISTS console_accounts_by_uid ON accounts((uid COLLATE "C"));
)sql";
// Looks for the audit table and the last index that kSetUp creates. An object added to kSetUp must
// be tested here too, or a database that already passes would not get it.
constexpr PgStatement kSetUpDone{"console_set_up",
                                 "SELECT (to_regclass('console_audit') IS NOT NULL AND "
                                 "to_regclass('console_accounts_by_uid') IS NOT NULL)::int"};

// The columns every search gives, in PlayerRow's order, then its order key's two parts.
#define VORKAN_PLAYER_COLUMNS                                                                      \
  "SELECT a.uid, a.email, a.created_at, p.j ->> 'Name', p.j ->> 'uID', "                           \
  "(SELECT max(expires_at) FROM refresh_tokens r WHERE r.uid = a.uid), "
// The left joins keep an account that has no profile document in the results, with its name and
// uID null.
#define VORKAN_WITH_PROFILE                                                                         \
  " FROM accounts a LEFT JOIN docs d ON d.path = 'User/' || a.uid "                                \
  "LEFT JOIN LATERAL (SELECT convert_from(d.body, 'UTF8')::jsonb AS j) p ON true "

// The document at UIDs/ plus the short id names the account in its OrignalID member; the subquery
// reads that and the outer query fetches the account.
constexpr PgStatement kByShortId{
    "console_by_short_id",
    VORKAN_PLAYER_COLUMNS "a.uid, ''" VORKAN_WITH_PROFILE
    "WHERE a.uid = (SELECT convert_from(body, 'UTF8')::jsonb ->> 'OrignalID' FROM docs WHERE path = 'UIDs/' || $1)"};
// $1 and $2 bound the prefix, ($3, $4) is the key to resume after. The uid is compared only when
// two emails are equal, in the order of the email index.
constexpr PgStatement kByEmail{
    "console_by_email",
    VORKAN_PLAYER_COLUMNS "a.email, a.uid" VORKAN_WITH_PROFILE
    "WHERE a.email COLLATE \"C\" >= $1 AND a.email COLLATE \"C\" < $2 AND "
    "(a.email COLLATE \"C\", a.uid COLLATE \"C\") > ($3, $4) ORDER BY a.email COLLATE \"C\", a.uid COLLATE \"C\" "
    "LIMIT $5"};
constexpr PgStatement kByUid{
    "console_by_uid",
    VORKAN_PLAYER_COLUMNS "a.uid, ''" VORKAN_WITH_PROFILE
    "WHERE a.uid COLLATE \"C\" >= $1 AND a.uid COLLATE \"C\" < $2 AND a.uid COLLATE \"C\" > $3 "
    "ORDER BY a.uid COLLATE \"C\" LIMIT $4"};
// The key is the lowered name, then the path, so namesakes are not lost between pages: after
// ("ann", "User/a1") comes ("ann", "User/b2"). In byte order '0' comes right after '/', so 'User/'
// up to 'User0' spans the paths under User/. substr from 6 cuts off the five characters of 'User/'
// and leaves the uid.
constexpr PgStatement kByName{
    "console_by_name",
    VORKAN_PLAYER_COLUMNS "lower(p.j ->> 'Name'), d.path FROM docs d "
    "CROSS JOIN LATERAL (SELECT convert_from(d.body, 'UTF8')::jsonb AS j) p "
    "JOIN accounts a ON a.uid = substr(d.path, 6) "
    "WHERE d.path >= 'User/' AND d.path < 'User0' AND starts_with(lower(p.j ->> 'Name'), $1) AND "
    "(lower(p.j ->> 'Name') COLLATE \"C\", d.path) > ($2, $3) ORDER BY lower(p.j ->> 'Name') COLLATE \"C\", d.path "
    "LIMIT $4"};
#undef VORKAN_WITH_PROFILE
#undef VORKAN_PLAYER_COLUMNS

// The ? operator also matches the keys of an object, hence the test that Gifts is an array. In an
// array it finds only elements that are strings.
constexpr PgStatement kRedeemers{
    "console_redeemers",
    "SELECT substr(d.path, 6), p.j ->> 'Name' FROM docs d "
    "CROSS JOIN LATERAL (SELECT convert_from(d.body, 'UTF8')::jsonb AS j) p "
    "WHERE d.path >= 'User/' AND d.path < 'User0' AND jsonb_typeof(p.j -> 'Gifts') = 'array' AND "
    "(p.j -> 'Gifts') ? $1 ORDER BY d.path LIMIT $2"};
// The newest expiry is null for an account without refresh tokens. The cast to int lets the
// disabled flag be read with integer().
constexpr PgStatement kAccount{
    "console_account",
    "SELECT a.uid, a.email, a.provider, a.created_at, (SELECT max(expires_at) FROM refresh_tokens r WHERE r.uid = "
    "a.uid), EXISTS(SELECT 1 FROM console_disabled c WHERE c.uid = a.uid)::int FROM accounts a WHERE a.uid = $1"};
// Both lower bounds count: $1 keeps to the prefix and $3 skips what earlier pages gave.
constexpr PgStatement kDocuments{
    "console_documents",
    "SELECT path, body, sum FROM docs WHERE path >= $1 AND path < $2 AND path > $3 ORDER BY path LIMIT $4"};
constexpr PgStatement kDocument{"console_document", "SELECT path, body, sum FROM docs WHERE path = $1"};
constexpr PgStatement kOperatorHash{"console_operator_hash",
                                    "SELECT password_hash FROM console_operators WHERE name = $1"};
constexpr PgStatement kSetOperator{"console_set_operator",
                                   "INSERT INTO console_operators(name, password_hash) VALUES($1, $2) "
                                   "ON CONFLICT(name) DO UPDATE SET password_hash = excluded.password_hash"};
constexpr PgStatement kDisabled{"console_disabled", "SELECT 1 FROM console_disabled WHERE uid = $1"};
// Disabling an account twice changes nothing and is no error, just as kEnable may delete no row.
constexpr PgStatement kDisable{"console_disable",
                               "INSERT INTO console_disabled(uid) VALUES($1) ON CONFLICT DO NOTHING"};
constexpr PgStatement kEnable{"console_enable", "DELETE FROM console_disabled WHERE uid = $1"};
constexpr PgStatement kAudit{"console_audit",
                             "INSERT INTO console_audit(at, operator, action, target, before, after) "
                             "VALUES($1, $2, $3, $4, $5, $6)"};
constexpr PgStatement kAuditEntries{"console_audit_entries",
                                    "SELECT id, at, operator, action, target, before, after FROM console_audit "
                                    "WHERE $1::bigint = 0 OR id < $1::bigint ORDER BY id DESC LIMIT $2"};

constexpr PgStatement kDatabaseSize{"console_database_size", "SELECT pg_database_size(current_database())"};

// Needs the body even for a listing, since size and checksum are computed from it; both are taken
// before the body is moved into text. A null sum gives checksum 0 and checksum_ok false, even if
// the body's own checksum came to 0.
DocumentRow document_row(const PgResult& rows, int row, bool with_text) {
  DocumentRow out;
  out.path = rows.text(row, 0);
  std::string body = rows.text(row, 1);
  out.size = body.size();
  out.checksum = rows.is_null(row, 2) ? 0 : rows.integer(row, 2);
  out.checksum_ok = !rows.is_null(row, 2) && out.checksum == document_checksum(body);
  if (with_text) out.text = std::move(body);
  return out;
}

std::string text_of(const PgResult& rows, int row, int column) {
  return rows.is_null(row, column) ? std::string() : rows.text(row, column);
}

// Hands the writer a copy of done, since it may still be needed here: when the writer refuses the
// command, done(false) is called at once and the caller still gets its answer.
void submit(PgWriter& writer, PgCommand command, ConsoleQueries::Done done) {
  if (!writer.submit(PgWriter::command_write(std::move(command), done))) done(false);
}

}  // namespace

PgConsoleQueries::PgConsoleQueries(PgConnection& setup, PgPool& readers, PgWriter& writer,
                                   std::int64_t refresh_lifetime_seconds)
    : readers_(readers), writer_(writer), refresh_lifetime_(refresh_lifetime_seconds) {
  PgResult done = setup.run(kSetUpDone);
  if (done.rows() == 1 && done.integer(0, 0) == 1) return;
  // Keeps servers that start together from creating the same objects at once, which IF NOT EXISTS
  // alone does not prevent. The lock belongs to the session, not to a transaction, so both ways
  // out must release it, with the same number.
  setup.exec("SELECT pg_advisory_lock(7405222)");
  try {
    setup.exec(kSetUp);
  } catch (const PgError&) {
    // A lost session takes its lock with it, so only a healthy one is asked to unlock.
    if (setup.healthy()) setup.exec("SELECT pg_advisory_unlock(7405222)");
    throw;
  }
  setup.exec("SELECT pg_advisory_unlock(7405222)");
}

// The parameter hides the method's name, so read(*db) calls the lambda, not this function again.
// Exceptions other than PgError pass through to the caller.
template <class T, class F>
std::optional<T> PgConsoleQueries::read(F&& read) {
  try {
    auto db = readers_.borrow();
    return read(*db);
  } catch (const PgError& e) {
    log_failure("console_read_failed", {{"error", e.what()}});
    return std::nullopt;
  }
}

std::optional<std::vector<PlayerRow>> PgConsoleQueries::players(PlayerMatch match, const std::string& text,
                                                                const OrderKey& after, std::size_t limit) {
  return read<std::vector<PlayerRow>>([&](PgConnection& db) {
    // A uid is matched with its case as typed; the other searches lower the text first, and the
    // name statement lowers the stored name to match.
    const std::string from = match == PlayerMatch::Uid ? text : ascii_lower(text);
    const std::string end = prefix_end(from);
    const std::string count = std::to_string(limit);
    // The short id lookup uses neither after nor limit, and the uid search leaves out
    // after.second, as its key has one part.
    PgResult rows = match == PlayerMatch::ShortId ? db.run(kByShortId, {from})
                    : match == PlayerMatch::Email ? db.run(kByEmail, {from, end, after.first, after.second, count})
                    : match == PlayerMatch::Uid   ? db.run(kByUid, {from, end, after.first, count})
                                                  : db.run(kByName, {from, after.first, after.second, count});
    std::vector<PlayerRow> out;
    for (int row = 0; row < rows.rows(); ++row) {
      // The creation time is column 2 but follows the name and uID in PlayerRow. Columns 6 and 7
      // are the order key, which a caller passes back as after.
      PlayerRow player{rows.text(row, 0),    rows.text(row, 1), text_of(rows, row, 3),
                       text_of(rows, row, 4), rows.integer(row, 2), std::nullopt,
                       {text_of(rows, row, 6), text_of(rows, row, 7)}};
      // With a lifetime of 600, a token that expires at 1000000 gives a last sign-in of 999400.
      // Without tokens it stays unset.
      if (!rows.is_null(row, 5)) player.last_sign_in = rows.integer(row, 5) - refresh_lifetime_;
      out.push_back(std::move(player));
    }
    return out;
  });
}

std::optional<std::optional<AccountDetails>> PgConsoleQueries::account(const std::string& uid) {
  return read<std::optional<AccountDetails>>([&](PgConnection& db) {
    PgResult rows = db.run(kAccount, {uid});
    std::optional<AccountDetails> details;
    // read() wraps this empty optional in a set one, which says that there is no such account, not
    // that the read failed.
    if (rows.rows() == 0) return details;
    details = AccountDetails{rows.text(0, 0), rows.text(0, 1), rows.text(0, 2), rows.integer(0, 3), std::nullopt,
                             rows.integer(0, 5) != 0};
    if (!rows.is_null(0, 4)) details->last_sign_in = rows.integer(0, 4) - refresh_lifetime_;
    return details;
  });
}

std::optional<std::vector<DocumentRow>> PgConsoleQueries::documents(const std::string& prefix,
                                                                    const std::string& after, std::size_t limit) {
  return read<std::vector<DocumentRow>>([&](PgConnection& db) {
    PgResult rows = db.run(kDocuments, {prefix, prefix_end(prefix), after, std::to_string(limit)});
    std::vector<DocumentRow> out;
    for (int row = 0; row < rows.rows(); ++row) out.push_back(document_row(rows, row, false));
    return out;
  });
}

std::optional<std::optional<DocumentRow>> PgConsoleQueries::document(const std::string& path) {
  return read<std::optional<DocumentRow>>([&](PgConnection& db) {
    PgResult rows = db.run(kDocument, {path});
    std::optional<DocumentRow> row;
    if (rows.rows() == 1) row = document_row(rows, 0, true);
    return row;
  });
}

std::optional<std::vector<PlayerRow>> PgConsoleQueries::redeemers(const std::string& card_id, std::size_t limit) {
  return read<std::vector<PlayerRow>>([&](PgConnection& db) {
    PgResult rows = db.run(kRedeemers, {card_id, std::to_string(limit)});
    std::vector<PlayerRow> out;
    for (int row = 0; row < rows.rows(); ++row) {
      PlayerRow player;
      player.uid = rows.text(row, 0);
      player.name = text_of(rows, row, 1);
      out.push_back(std::move(player));
    }
    return out;
  });
}

std::optional<std::string> PgConsoleQueries::operator_hash(const std::string& name) {
  return read<std::string>([&](PgConnection& db) {
    PgResult rows = db.run(kOperatorHash, {name});
    // An unknown operator gives an empty text, which leaves nullopt to mean a failed read.
    return rows.rows() == 1 ? rows.text(0, 0) : std::string();
  });
}

std::optional<bool> PgConsoleQueries::disabled(const std::string& uid) {
  return read<bool>([&](PgConnection& db) { return db.run(kDisabled, {uid}).rows() > 0; });
}

std::optional<std::vector<AuditEntry>> PgConsoleQueries::audit_entries(std::int64_t before_id, std::size_t limit) {
  return read<std::vector<AuditEntry>>([&](PgConnection& db) {
    PgResult rows = db.run(kAuditEntries, {std::to_string(before_id), std::to_string(limit)});
    std::vector<AuditEntry> out;
    for (int row = 0; row < rows.rows(); ++row)
      out.push_back({rows.integer(row, 0), rows.integer(row, 1), rows.text(row, 2), rows.text(row, 3),
                     rows.text(row, 4), rows.text(row, 5), rows.text(row, 6)});
    return out;
  });
}

std::optional<StoreState> PgConsoleQueries::store_state() {
  return read<StoreState>([&](PgConnection& db) {
    PgResult rows = db.run(kDatabaseSize);
    return StoreState{rows.integer(0, 0), std::nullopt, std::nullopt};
  });
}

void PgConsoleQueries::set_operator(const std::string& name, const std::string& hash, Done done) {
  submit(writer_, PgCommand(kSetOperator, {name, hash}), std::move(done));
}

void PgConsoleQueries::set_disabled(const std::string& uid, bool disabled, Done done) {
  submit(writer_, PgCommand(disabled ? kDisable : kEnable, {uid}), std::move(done));
}

void PgConsoleQueries::audit(AuditEntry entry, Done done) {
  submit(writer_,
         PgCommand(kAudit, {std::to_string(entry.time), entry.operator_name, entry.action, entry.target, entry.before,
                            entry.after}),
         std::move(done));
}

}  // namespace vorkan::server
