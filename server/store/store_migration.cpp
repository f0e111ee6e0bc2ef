/*
 * Copies the tables chunk by chunk in key order from a SQLite file to PostgreSQL, then reads both
 * databases again from the start to compare them. The readers and the insert build their SQL from
 * the table descriptions. Between the two databases a row is a list of text fields in column
 * order, with NULL kept apart. Both readers offer the same next(), which lets one tally serve
 * either side.
 */
#include "server/store/store_migration.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "server/store/checksum.h"
#include "server/store/pg_connection.h"
#include "server/store/pg_schema.h"
#include "server/store/sqlite_db.h"
#include "server/tokens/id_token.h"

namespace vorkan::server {
namespace {

constexpr int kChunkRows = 1000;

enum class Kind { Text, Bytes, Integer };
struct Column {
  const char* name;
  Kind kind;
};
struct Table {
  const char* name;
  std::vector<Column> columns;  // the first is the primary key
  const char* first_key;        // below every key
};

// Every table of the store; the same names and columns on both sides.
const std::vector<Table>& tables() {
  static const std::vector<Table> all = {
      {"docs", {{"path", Kind::Text}, {"body", Kind::Bytes}, {"sum", Kind::Integer}}, ""},
      {"accounts",
       {{"uid", Kind::Text},
        {"email", Kind::Text},
        {"provider", Kind::Text},
        {"password_hash", Kind::Text},
        {"google_subject", Kind::Text},
        {"created_at", Kind::Integer},
        {"sum", Kind::Integer}},
       ""},
      {"refresh_tokens",
       {{"digest", Kind::Text}, {"uid", Kind::Text}, {"expires_at", Kind::Integer}, {"sum", Kind::Integer}}, ""},
      {"analytics_events",
       {{"id", Kind::Integer}, {"uid", Kind::Text}, {"name", Kind::Text}, {"params", Kind::Text}, {"at", Kind::Integer}},
       "-9223372036854775808"},
  };
  return all;
}

// One row's fields as text; nullopt for NULL.
using Row = std::vector<std::optional<std::string>>;

std::string column_list(const Table& t) {
  std::string out;
  for (const auto& c : t.columns) out += (out.empty() ? "" : ", ") + std::string(c.name);
  return out;
}

// The digest of one row, order-independent when added up over a table.
std::uint64_t row_digest(const Row& row) {
  // Each value carries its length, so moving a character between fields changes the text: "ab",
  // "c" gives v2:abv1:c, while "a", "bc" gives v1:av2:bc. NULL becomes n and an empty value v0:,
  // so the two stay distinct.
  std::string joined;
  for (const auto& field : row) {
    if (!field) {
      joined.push_back('n');
      continue;
    }
    joined.push_back('v');
    joined.append(std::to_string(field->size()));
    joined.push_back(':');
    joined.append(*field);
  }
  return static_cast<std::uint64_t>(document_checksum(joined));
}

// Reads a table in key order, a chunk at a time.
class SqliteReader {
 public:
  SqliteReader(SqliteDb& db, const Table& t)
      : table_(t),
        chunk_(db.handle(), ("SELECT " + column_list(t) + " FROM " + t.name + " WHERE " + t.columns[0].name +
                             " > ?1 ORDER BY " + t.columns[0].name + " LIMIT " + std::to_string(kChunkRows))
                                .c_str()),
        last_(t.first_key) {}
  // The next chunk; empty at the end.
  std::vector<Row> next() {
    std::vector<Row> rows;
    chunk_.reset();
    if (table_.columns[0].kind == Kind::Integer) {
      chunk_.bind(1, std::stoll(last_));
    } else {
      chunk_.bind(1, last_);
    }
    int rc;
    while ((rc = chunk_.step()) == SQLITE_ROW) {
      Row row;
      for (int c = 0; c < static_cast<int>(table_.columns.size()); ++c) {
        if (chunk_.is_null(c)) {
          row.emplace_back(std::nullopt);
        } else if (table_.columns[c].kind == Kind::Integer) {
          // Decimal text gives an integer the same form from either database, which the digests
          // rely on.
          row.emplace_back(std::to_string(chunk_.integer(c)));
        } else {
          row.emplace_back(chunk_.text(c));
        }
      }
      rows.push_back(std::move(row));
    }
    // The loop above also ends on an error; without this check a failed read would pass for the
    // end of the table.
    if (rc != SQLITE_DONE) throw std::runtime_error("cannot read " + std::string(table_.name) + " from SQLite");
    // The next chunk starts after this key. The dereference holds because a NULL key never
    // satisfies the > in the query.
    if (!rows.empty()) last_ = *rows.back()[0];
    return rows;
  }

 private:
  const Table& table_;
  Statement chunk_;
  std::string last_;
};

// Gives the rows of a PostgreSQL table in the same form as SqliteReader. The two databases may
// sort text keys differently, which does no harm: each reader compares and sorts within its own
// database, and the digests add up the same in either order.
class PgReader {
 public:
  PgReader(PgConnection& db, const Table& t)
      : db_(db),
        table_(t),
        name_(std::string("migrate_read_") + t.name),
        sql_("SELECT " + column_list(t) + " FROM " + t.name + " WHERE " + t.columns[0].name + " > $1 ORDER BY " +
             t.columns[0].name + " LIMIT " + std::to_string(kChunkRows)),
        last_(t.first_key) {}
  std::vector<Row> next() {
    const PgStatement statement{name_.c_str(), sql_.c_str()};
    PgResult result = db_.run(statement, {last_});
    std::vector<Row> rows;
    for (int r = 0; r < result.rows(); ++r) {
      Row row;
      for (int c = 0; c < static_cast<int>(table_.columns.size()); ++c) {
        if (result.is_null(r, c)) {
          row.emplace_back(std::nullopt);
        } else if (table_.columns[c].kind == Kind::Integer) {
          row.emplace_back(std::to_string(result.integer(r, c)));
        } else {
          row.emplace_back(result.text(r, c));
        }
      }
      rows.push_back(std::move(row));
    }
    if (!rows.empty()) last_ = *rows.back()[0];
    return rows;
  }

 private:
  PgConnection& db_;
  const Table& table_;
  std::string name_, sql_;
  std::string last_;
};

// Rows already in the target are kept: a second run goes on where one stopped.
void insert_chunk(PgConnection& db, const Table& t, const std::vector<Row>& rows) {
  std::string placeholders;
  for (std::size_t i = 1; i <= t.columns.size(); ++i) placeholders += (i > 1 ? ", $" : "$") + std::to_string(i);
  // For docs this is INSERT INTO docs(path, body, sum) VALUES($1, $2, $3) ON CONFLICT (path) DO
  // NOTHING. A target row with the same key but other contents stays as it is and shows up later
  // as a digest mismatch.
  const std::string sql = "INSERT INTO " + std::string(t.name) + "(" + column_list(t) + ") VALUES(" + placeholders + ") ON CONFLICT (" +
        t.columns[0].name + ") DO NOTHING";
  const std::string name = std::string("migrate_insert_") + t.name;
  const PgStatement statement{name.c_str(), sql.c_str()};
  std::vector<PgCommand> commands;
  commands.reserve(rows.size());
  for (const Row& row : rows) {
    PgCommand command(statement, {});
    for (std::size_t c = 0; c < row.size(); ++c) {
      command.values.push_back(row[c]);
      // In PostgreSQL's protocol 1 marks a binary parameter and 0 a text one, so document bodies
      // go as raw bytes without escaping.
      command.formats.push_back(t.columns[c].kind == Kind::Bytes ? 1 : 0);
    }
    commands.push_back(std::move(command));
  }
  // Taken only once the vector is complete, since growth could move the commands and leave the
  // pointers dangling.
  std::vector<const PgCommand*> pointers;
  for (const auto& c : commands) pointers.push_back(&c);
  db.run_pipeline(pointers);
}

std::int64_t sqlite_count(SqliteDb& db, const Table& t) {
  Statement count(db.handle(), ("SELECT count(*) FROM " + std::string(t.name)).c_str());
  return count.step() == SQLITE_ROW ? count.integer(0) : 0;
}

// The row count and digest of a table, read a chunk at a time.
template <typename Reader>
std::pair<std::int64_t, std::uint64_t> tally(Reader& reader) {
  std::int64_t rows = 0;
  std::uint64_t digest = 0;
  for (auto chunk = reader.next(); !chunk.empty(); chunk = reader.next()) {
    for (const Row& row : chunk) digest += row_digest(row);
    rows += static_cast<std::int64_t>(chunk.size());
  }
  return {rows, digest};
}

// With the id fixed at 1, a second key conflicts with the first, and the one already there wins.
constexpr PgStatement kOfferKey{"migrate_signing_key",
                                "INSERT INTO signing_key(id, secret) VALUES(1, $1) ON CONFLICT (id) DO NOTHING"};
// Copied events bring their own ids, which does not advance the sequence behind the column. With
// 41 as the highest id the next generated one is 42; for an empty table max gives NULL, greatest
// skips it, and the sequence is set to 1.
constexpr PgStatement kEventIds{"migrate_event_ids",
                                "SELECT setval(pg_get_serial_sequence('analytics_events', 'id'), "
                                "greatest((SELECT max(id) FROM analytics_events), 1))"};

}  // namespace

std::vector<TableCheck> migrate_sqlite_to_pg(const std::string& sqlite_dir, const std::string& pg_conninfo,
                                             const std::function<void(const MigrationProgress&)>& progress) {
  const std::string file = (std::filesystem::path(sqlite_dir) / "vorkan.db").string();
  if (!std::filesystem::exists(file)) throw std::runtime_error("no SQLite store at " + file);
  SqliteDb source(file, false);
  PgConnection target(pg_conninfo);
  prepare_pg_schema(target);
  for (const Table& t : tables()) {
    MigrationProgress at{t.name, 0, sqlite_count(source, t)};
    progress(at);
    SqliteReader reader(source, t);
    // A table of 2500 rows comes as chunks of 1000, 1000 and 500, and a fourth, empty chunk ends
    // the loop.
    for (auto chunk = reader.next(); !chunk.empty(); chunk = reader.next()) {
      insert_chunk(target, t, chunk);
      // Counts rows the target already had as well, so a repeated run also climbs from 0 to the
      // total.
      at.copied += static_cast<std::int64_t>(chunk.size());
      progress(at);
    }
  }
  // Has to follow the copy, as it reads the highest id from the events now in the target.
  target.run(kEventIds);
  // The key that signed the tokens players hold, unless the target has one.
  const auto key_file = std::filesystem::path(sqlite_dir) / "id-token-signing.key";
  if (std::filesystem::exists(key_file))
    target.run(kOfferKey, {PgParam::raw(IdTokenSigner::load(key_file.string()).secret_text())});

  std::vector<TableCheck> checks;
  for (const Table& t : tables()) {
    // New readers start at the first key again, so rows found only in the target are counted too.
    // A mismatch does not throw: the caller has to look at matches() for each entry.
    SqliteReader source_rows_of(source, t);
    PgReader target_rows_of(target, t);
    const auto [source_rows, source_digest] = tally(source_rows_of);
    const auto [target_rows, target_digest] = tally(target_rows_of);
    checks.push_back({t.name, source_rows, target_rows, source_digest, target_digest});
  }
  return checks;
}

}  // namespace vorkan::server
