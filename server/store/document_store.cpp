#include "server/store/document_store.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "server/log/log.h"
#include "server/store/checksum.h"
#include "server/store/checksum_column.h"

namespace vorkan::server {
namespace {

// The columns of the documents table, a rowid table. In a WITHOUT ROWID
// table a row is an entry of the path index, of which a 1 KB page keeps only
// the first hundred bytes or so in place and the rest on an overflow page: a
// write that changes a document's first bytes, with the checksum at the row's
// end, puts two pages in the WAL. A rowid table keeps a row of up to about 990
// bytes whole in one page, so a write of a profile document puts one page in
// the WAL wherever its change lies; its path index changes only when a path
// comes or goes.
constexpr std::string_view kDocsColumns = "(path TEXT PRIMARY KEY, body TEXT NOT NULL, sum INTEGER)";

// The body of the current row of a statement selecting (body, sum) when its
// checksum matches; nullopt (logged with the document's path, never its
// bytes) when it does not.
std::optional<std::string> verified_body(const Statement& q, int column, const std::string& key) {
  std::string body = q.text(column);
  if (!q.is_null(column + 1) && q.integer(column + 1) == document_checksum(body)) return body;
  log_failure("document_damaged", {{"path", key}});
  return std::nullopt;
}

// Rebuilds a documents table of the earlier WITHOUT ROWID form as a rowid
// table, in one transaction, keeping every document's stored checksum (a
// damaged document stays damaged). A table that cannot be read whole (a
// damaged database the server was allowed to start on) keeps its form: the
// store works on either.
void rebuild_as_rowid_table(SqliteDb& db) {
  {
    Statement form(db.handle(), "SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = 'docs'");
    if (form.step() != SQLITE_ROW || form.integer(0) == 0) return;
  }
  try {
    db.exec_or_throw("BEGIN IMMEDIATE");
    db.exec_or_throw(("CREATE TABLE docs_rowid" + std::string(kDocsColumns)).c_str());
    db.exec_or_throw("INSERT INTO docs_rowid(path, body, sum) SELECT path, body, sum FROM docs");
    db.exec_or_throw("DROP TABLE docs");
    db.exec_or_throw("ALTER TABLE docs_rowid RENAME TO docs");
    db.exec_or_throw("COMMIT");
  } catch (const std::exception& e) {
    db.exec("ROLLBACK");
    log_failure("documents_table_kept", {{"error", e.what()}});
  }
}

}  // namespace

struct DocumentStore::ReadConnection {
  explicit ReadConnection(const std::string& file)
      : db(file, false),
        select(db.handle(), "SELECT body, sum FROM docs WHERE path = ?1"),
        children(db.handle(), "SELECT path, body, sum FROM docs WHERE path > ?1 AND path < ?2 ORDER BY path") {}
  SqliteDb db;
  Statement select;
  Statement children;
};

struct DocumentStore::WriterStatements {
  explicit WriterStatements(sqlite3* db)
      : select(db, "SELECT body, sum FROM docs WHERE path = ?1"),
        upsert(db,
               "INSERT INTO docs(path, body, sum) VALUES(?1, ?2, ?3) "
               "ON CONFLICT(path) DO UPDATE SET body = excluded.body, sum = excluded.sum"),
        remove(db, "DELETE FROM docs WHERE path = ?1"),
        select_sum(db, "SELECT sum FROM docs WHERE path = ?1") {}
  Statement select, upsert, remove, select_sum;
};

DocumentStore::DocumentStore(const std::string& file, GroupCommitWriter& writer, std::size_t cache_entries)
    : file_(file), writer_(writer), cache_(cache_entries) {
  SqliteDb db(file, false);
  db.exec_or_throw(("CREATE TABLE IF NOT EXISTS docs" + std::string(kDocsColumns)).c_str());
  // A database from before the checksums gets them for what it holds.
  add_checksum_column(db, checksummed_table());
  rebuild_as_rowid_table(db);
}

ChecksummedTable DocumentStore::checksummed_table() {
  return {"docs", "path", "body", "path", [](const Statement& row) { return document_checksum(row.text(1)); }};
}

DocumentStore::~DocumentStore() = default;

std::unique_ptr<DocumentStore::ReadConnection> DocumentStore::acquire_reader() {
  {
    std::lock_guard lock(readers_mutex_);
    if (!readers_.empty()) {
      auto reader = std::move(readers_.back());
      readers_.pop_back();
      return reader;
    }
  }
  return std::make_unique<ReadConnection>(file_);
}

void DocumentStore::release_reader(std::unique_ptr<ReadConnection> reader) {
  std::lock_guard lock(readers_mutex_);
  readers_.push_back(std::move(reader));
}

VersionedText DocumentStore::get_versioned(const std::string& key, bool* failed) {
  if (failed) *failed = false;
  auto lookup = cache_.find(key);
  if (lookup.hit) return lookup.document;
  VersionedText document;
  try {
    auto reader = acquire_reader();
    reader->select.reset();
    reader->select.bind(1, key);
    int rc = reader->select.step();
    std::optional<std::string> body;
    if (rc == SQLITE_ROW) body = verified_body(reader->select, 0, key);
    if (rc == SQLITE_ROW && body) {
      document = {std::make_shared<const std::string>(std::move(*body)), reader->select.integer(1)};
    } else if (rc != SQLITE_DONE) {
      if (rc != SQLITE_ROW) log_failure("read_failed", {{"error", reader->db.last_error()}});
      reader->select.reset();
      release_reader(std::move(reader));
      if (failed) *failed = true;
      return {};
    }
    reader->select.reset();
    release_reader(std::move(reader));
  } catch (const std::exception& e) {
    log_failure("read_failed", {{"error", e.what()}});
    if (failed) *failed = true;
    return {};
  }
  cache_.fill(key, document, lookup.generation);
  return document;
}

std::optional<std::string> DocumentStore::get_children(const std::string& key, bool* failed) {
  if (failed) *failed = false;
  std::string out = "{";
  try {
    auto reader = acquire_reader();
    auto& q = reader->children;
    q.reset();
    q.bind(1, key + "/");
    q.bind(2, key + "0");  // '0' follows '/' in byte order
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
      std::string path = q.text(0);
      std::string child = path.substr(key.size() + 1);
      if (child.find('/') != std::string::npos) continue;
      auto body = verified_body(q, 1, path);
      if (!body) break;
      if (out.size() > 1) out += ',';
      out += nlohmann::json(child).dump();
      out += ':';
      out += *body;
    }
    if (rc != SQLITE_DONE) {
      if (rc != SQLITE_ROW) log_failure("read_failed", {{"error", reader->db.last_error()}});
      q.reset();
      release_reader(std::move(reader));
      if (failed) *failed = true;
      return std::nullopt;
    }
    q.reset();
    release_reader(std::move(reader));
  } catch (const std::exception& e) {
    log_failure("read_failed", {{"error", e.what()}});
    if (failed) *failed = true;
    return std::nullopt;
  }
  if (out.size() == 1) return std::nullopt;
  return out + "}";
}

void DocumentStore::put_if(const std::string& key, std::optional<std::string> value, Precondition precondition,
                           Written done) {
  // The checksum is taken here, on the caller's thread: the writer thread,
  // which every write passes in turn, only stores it.
  std::optional<long long> checksum;
  if (value) checksum = document_checksum(*value);
  auto shared_value = std::make_shared<std::optional<std::string>>(std::move(value));
  submit(
      key, false, precondition,
      [shared_value](const std::string*) { return TransformResult{WriteStatus::Ok, true, std::move(*shared_value)}; },
      std::move(done), checksum);
}

void DocumentStore::transform_if(const std::string& key, Precondition precondition, Transform transform,
                                 Written done) {
  submit(key, true, precondition, std::move(transform), std::move(done), std::nullopt);
}

void DocumentStore::submit(const std::string& key, bool needs_current, Precondition precondition, Transform transform,
                           Written done, std::optional<long long> checksum) {
  struct State {
    WriteOutcome outcome;
    bool wrote = false;
    std::shared_ptr<const std::string> value;
  };
  auto state = std::make_shared<State>();
  GroupCommitWriter::Write write;
  write.apply = [this, key, needs_current, precondition, transform = std::move(transform), state,
                 checksum](sqlite3* db) {
    if (!writer_statements_) writer_statements_ = std::make_unique<WriterStatements>(db);
    auto& st = *writer_statements_;
    WriteOutcome& outcome = state->outcome;
    // What is stored is read only when the write depends on it; a
    // precondition alone needs only the checksum column.
    std::optional<std::string> current;
    std::optional<DocumentVersion> stored;
    if (needs_current || precondition.kind != Precondition::None) {
      Statement& q = needs_current ? st.select : st.select_sum;
      q.reset();
      q.bind(1, key);
      int rc = q.step();
      const int sum_column = needs_current ? 1 : 0;
      if (rc == SQLITE_ROW) stored = q.integer(sum_column);
      if (rc == SQLITE_ROW && needs_current && precondition.admits(stored)) current = verified_body(q, 0, key);
      q.reset();
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        log_failure("read_failed", {{"error", sqlite3_errmsg(db)}});
        return false;
      }
      if (!precondition.admits(stored)) {
        // A put of the text already stored (a retry whose reply was lost, or
        // another writer's identical change) has nothing left to do.
        const bool done_already = precondition.kind == Precondition::Matches && checksum && stored == checksum;
        outcome = {done_already ? WriteStatus::Ok : WriteStatus::PreconditionFailed, stored};
        return done_already;
      }
      // A damaged document is not merged into: the write fails.
      if (rc == SQLITE_ROW && needs_current && !current) return false;
    }
    TransformResult result = transform(current ? &*current : nullptr);
    outcome.status = result.status;
    if (result.status != WriteStatus::Ok) return false;
    if (!result.write) {
      outcome.version = stored;
      return true;
    }
    Statement& q = result.value ? st.upsert : st.remove;
    q.reset();
    q.bind(1, key);
    const DocumentVersion written = result.value ? checksum.value_or(document_checksum(*result.value)) : 0;
    if (result.value) {
      q.bind(2, *result.value);
      q.bind(3, written);
    }
    int rc = q.step();
    q.reset();
    if (rc != SQLITE_DONE) {
      log_failure("write_failed", {{"error", sqlite3_errmsg(db)}});
      outcome.status = WriteStatus::Failed;
      return false;
    }
    state->wrote = true;
    if (result.value) {
      outcome.version = written;
      state->value = std::make_shared<const std::string>(std::move(*result.value));
    }
    return true;
  };
  write.finish = [this, key, state, done](bool committed) {
    WriteOutcome& outcome = state->outcome;
    if (!committed && outcome.status == WriteStatus::Ok) {
      outcome = {WriteStatus::Failed, std::nullopt};
    } else if (committed && state->wrote) {
      cache_.store(key, {state->value, outcome.version.value_or(0)});
    }
    done(outcome);
  };
  if (!writer_.submit(std::move(write))) done({WriteStatus::Unavailable, std::nullopt});
}

}  // namespace vorkan::server
