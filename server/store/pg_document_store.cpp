#include "server/store/pg_document_store.h"

#include <nlohmann/json.hpp>

#include "server/log/log.h"
#include "server/store/checksum.h"

namespace vorkan::server {
namespace {

constexpr PgStatement kSelect{"doc_select", "SELECT body, sum FROM docs WHERE path = $1"};
constexpr PgStatement kSelectLocked{"doc_select_locked", "SELECT body, sum FROM docs WHERE path = $1 FOR UPDATE"};
// Held to the transaction's end, so that a path with no row yet is decided
// by one transform at a time on every server.
constexpr PgStatement kLockPath{"doc_lock_path", "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))"};
constexpr PgStatement kChildren{"doc_children",
                                "SELECT path, body, sum FROM docs WHERE path > $1 AND path < $2 ORDER BY path"};
constexpr PgStatement kUpsert{"doc_upsert",
                              "INSERT INTO docs(path, body, sum) VALUES($1, $2, $3) "
                              "ON CONFLICT(path) DO UPDATE SET body = excluded.body, sum = excluded.sum"};
constexpr PgStatement kRemove{"doc_remove", "DELETE FROM docs WHERE path = $1"};

// The conditional writes, each one statement, so that they share pipelines
// with the plain ones. An expected checksum of NULL stands for "any document".
//
// A put over a stored document is one UPDATE, as cheap as the plain upsert:
// it writes the new text when the precondition holds and leaves the row as
// it was otherwise, answering the checksum stored after it (no row when
// nothing is stored). That checksum is the new text's when the write
// happened, or when the text was already stored, which counts as done.
constexpr PgStatement kUpdateIf{"doc_update_if",
                                "UPDATE docs SET "
                                "body = CASE WHEN $4::bigint IS NULL OR sum = $4::bigint THEN $2 ELSE body END, "
                                "sum = CASE WHEN $4::bigint IS NULL OR sum = $4::bigint THEN $3 ELSE sum END "
                                "WHERE path = $1 RETURNING sum"};
// The others answer (1, the written checksum) when they wrote, else (0, the
// stored checksum), or no row when nothing is stored; the stored row is
// looked up only when the write did not happen.
#define VORKAN_WRITTEN_OR_STORED                 \
  "SELECT 1::bigint, sum FROM written UNION ALL " \
  "SELECT 0::bigint, sum FROM docs WHERE path = $1 AND NOT EXISTS (SELECT 1 FROM written)"
constexpr PgStatement kInsertIfAbsent{"doc_insert_if_absent",
                                      "WITH written AS (INSERT INTO docs(path, body, sum) VALUES($1, $2, $3) "
                                      "ON CONFLICT(path) DO NOTHING RETURNING sum) " VORKAN_WRITTEN_OR_STORED};
constexpr PgStatement kRemoveIf{"doc_remove_if",
                                "WITH written AS (DELETE FROM docs WHERE path = $1 "
                                "AND ($2::bigint IS NULL OR sum = $2::bigint) RETURNING sum) " VORKAN_WRITTEN_OR_STORED};
#undef VORKAN_WRITTEN_OR_STORED
// A delete of what must be absent writes nothing; it only looks.
constexpr PgStatement kStoredSum{"doc_stored_sum", "SELECT 0::bigint, sum FROM docs WHERE path = $1"};

// The statement of a conditional put.
PgCommand conditional_command(const std::string& key, const std::optional<std::string>& value,
                              const std::optional<std::string>& checksum, const Precondition& precondition) {
  const std::optional<std::string> expected =
      precondition.kind == Precondition::Matches ? std::optional(std::to_string(precondition.version)) : std::nullopt;
  const PgParam expected_param = expected ? PgParam(*expected) : PgParam(std::nullopt);
  if (precondition.kind == Precondition::Absent)
    return value ? PgCommand(kInsertIfAbsent, {key, PgParam::raw(*value), *checksum}) : PgCommand(kStoredSum, {key});
  return value ? PgCommand(kUpdateIf, {key, PgParam::raw(*value), *checksum, expected_param})
               : PgCommand(kRemoveIf, {key, expected_param});
}

// The body in row `row` of a result of (…, body, sum) columns from `column`
// on, when its checksum matches; nullopt (logged with the document's path,
// never its bytes) when it does not.
std::optional<std::string> verified_body(const PgResult& rows, int row, int column, const std::string& key) {
  std::string body = rows.text(row, column);
  if (!rows.is_null(row, column + 1) && rows.integer(row, column + 1) == document_checksum(body)) return body;
  log_failure("document_damaged", {{"path", key}});
  return std::nullopt;
}

}  // namespace

VersionedText PgDocumentStore::get_versioned(const std::string& key, bool* failed) {
  if (failed) *failed = false;
  try {
    auto db = readers_.borrow();
    PgResult rows = db->run(kSelect, {key});
    if (rows.rows() == 0) return {};
    if (auto body = verified_body(rows, 0, 0, key))
      return {std::make_shared<const std::string>(std::move(*body)), rows.integer(0, 1)};
  } catch (const PgError& e) {
    log_failure("read_failed", {{"error", e.what()}});
  }
  if (failed) *failed = true;
  return {};
}

std::optional<std::string> PgDocumentStore::get_children(const std::string& key, bool* failed) {
  if (failed) *failed = false;
  std::string out = "{";
  try {
    auto db = readers_.borrow();
    PgResult rows = db->run(kChildren, {key + "/", key + "0"});  // '0' follows '/' in byte order
    for (int row = 0; row < rows.rows(); ++row) {
      std::string path = rows.text(row, 0);
      std::string child = path.substr(key.size() + 1);
      if (child.find('/') != std::string::npos) continue;
      auto body = verified_body(rows, row, 1, path);
      if (!body) {
        if (failed) *failed = true;
        return std::nullopt;
      }
      if (out.size() > 1) out += ',';
      out += nlohmann::json(child).dump();
      out += ':';
      out += *body;
    }
  } catch (const PgError& e) {
    log_failure("read_failed", {{"error", e.what()}});
    if (failed) *failed = true;
    return std::nullopt;
  }
  if (out.size() == 1) return std::nullopt;
  return out + "}";
}

void PgDocumentStore::put_if(const std::string& key, std::optional<std::string> value, Precondition precondition,
                             Written done) {
  const std::optional<DocumentVersion> written =
      value ? std::optional(document_checksum(*value)) : std::nullopt;
  const std::optional<std::string> checksum = written ? std::optional(std::to_string(*written)) : std::nullopt;
  if (precondition.kind == Precondition::None) {
    PgCommand command = value ? PgCommand(kUpsert, {key, PgParam::raw(*value), *checksum}) : PgCommand(kRemove, {key});
    auto write = PgWriter::command_write(std::move(command), [done, written](bool committed) {
      done(committed ? WriteOutcome{WriteStatus::Ok, written} : WriteOutcome{});
    });
    if (!writer_.submit(std::move(write))) done({WriteStatus::Unavailable, std::nullopt});
    return;
  }
  // What the statement found, set on the writer thread before finish runs.
  auto outcome = std::make_shared<WriteOutcome>();
  auto write = PgWriter::command_write(
      conditional_command(key, value, checksum, precondition),
      [done, outcome](bool committed) { done(committed ? *outcome : WriteOutcome{}); },
      [outcome, written, updates = value && precondition.kind != Precondition::Absent,
       looks_only = !value && precondition.kind == Precondition::Absent](const PgResult& result) {
        const bool found = result.rows() > 0;
        // The statements decide on the row as they locked it, however another
        // server changed it after the statement began.
        bool applied = false;
        std::optional<DocumentVersion> stored;
        // A row without a checksum (damaged) has no version.
        if (updates) {
          if (found && !result.is_null(0, 0)) stored = result.integer(0, 0);
          applied = found && stored == written;
        } else {
          applied = looks_only ? !found : found && result.integer(0, 0) == 1;
          if (found && !applied && !result.is_null(0, 1)) stored = result.integer(0, 1);
        }
        *outcome = applied ? WriteOutcome{WriteStatus::Ok, written} : WriteOutcome{WriteStatus::PreconditionFailed, stored};
      });
  if (!writer_.submit(std::move(write))) done({WriteStatus::Unavailable, std::nullopt});
}

void PgDocumentStore::transform_if(const std::string& key, Precondition precondition, Transform transform,
                                   Written done) {
  auto outcome = std::make_shared<WriteOutcome>();
  PgWriter::Write write;
  // The transform may run more than once: a batch that meets another
  // server's transaction in a deadlock runs again whole.
  write.apply = [key, precondition, transform = std::move(transform), outcome](PgConnection& db) {
    *outcome = {};
    std::optional<std::string> current;
    std::optional<DocumentVersion> stored;
    db.run(kLockPath, {key});
    PgResult rows = db.run(kSelectLocked, {key});
    if (rows.rows() > 0 && !rows.is_null(0, 1)) stored = rows.integer(0, 1);
    if (!precondition.admits(stored)) {
      *outcome = {WriteStatus::PreconditionFailed, stored};
      return false;
    }
    if (rows.rows() > 0) {
      current = verified_body(rows, 0, 0, key);
      // A damaged document is not merged into: the write fails.
      if (!current) return false;
    }
    TransformResult result = transform(current ? &*current : nullptr);
    if (result.status != WriteStatus::Ok) {
      outcome->status = result.status;
      return false;
    }
    std::optional<DocumentVersion> written = stored;
    if (result.write && result.value) {
      written = document_checksum(*result.value);
      db.run(kUpsert, {key, PgParam::raw(*result.value), std::to_string(*written)});
    } else if (result.write) {
      written.reset();
      db.run(kRemove, {key});
    }
    *outcome = {WriteStatus::Ok, written};
    return true;
  };
  write.finish = [outcome, done](bool committed) {
    if (!committed && outcome->status == WriteStatus::Ok) *outcome = {};
    done(*outcome);
  };
  if (!writer_.submit(std::move(write))) done({WriteStatus::Unavailable, std::nullopt});
}

}  // namespace vorkan::server
