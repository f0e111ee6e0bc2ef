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

}  // namespace

std::optional<std::string> verified_document_body(const PgResult& rows, int row, int column, const std::string& key) {
  std::string body = rows.text(row, column);
  if (!rows.is_null(row, column + 1) && rows.integer(row, column + 1) == document_checksum(body)) return body;
  log_failure("document_damaged", {{"path", key}});
  return std::nullopt;
}

std::shared_ptr<const std::string> PgDocumentStore::get(const std::string& key, bool* failed) {
  if (failed) *failed = false;
  try {
    auto db = readers_.borrow();
    PgResult rows = db->run(kSelect, {key});
    if (rows.rows() == 0) return nullptr;
    if (auto body = verified_document_body(rows, 0, 0, key)) return std::make_shared<const std::string>(std::move(*body));
  } catch (const PgError& e) {
    log_failure("read_failed", {{"error", e.what()}});
  }
  if (failed) *failed = true;
  return nullptr;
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
      auto body = verified_document_body(rows, row, 1, path);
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

void PgDocumentStore::put(const std::string& key, std::optional<std::string> value, Done done) {
  PgCommand command = value ? PgCommand(kUpsert, {key, PgParam::raw(*value), std::to_string(document_checksum(*value))})
                            : PgCommand(kRemove, {key});
  auto write = PgWriter::command_write(std::move(command), [done](bool committed) {
    done(committed ? WriteStatus::Ok : WriteStatus::Failed);
  });
  if (!writer_.submit(std::move(write))) done(WriteStatus::Unavailable);
}

void PgDocumentStore::transform(const std::string& key, Transform transform, Done done) {
  auto status = std::make_shared<WriteStatus>(WriteStatus::Failed);
  PgWriter::Write write;
  // The transform may run more than once: a batch that meets another
  // server's transaction in a deadlock runs again whole.
  write.apply = [key, transform = std::move(transform), status](PgConnection& db) {
    *status = WriteStatus::Failed;
    std::optional<std::string> current;
    db.run(kLockPath, {key});
    PgResult rows = db.run(kSelectLocked, {key});
    if (rows.rows() > 0) {
      current = verified_document_body(rows, 0, 0, key);
      // A damaged document is not merged into: the write fails.
      if (!current) return false;
    }
    TransformResult result = transform(current ? &*current : nullptr);
    if (result.status != WriteStatus::Ok) {
      *status = result.status;
      return false;
    }
    if (result.write && result.value) {
      const std::string sum = std::to_string(document_checksum(*result.value));
      db.run(kUpsert, {key, PgParam::raw(*result.value), sum});
    } else if (result.write) {
      db.run(kRemove, {key});
    }
    *status = WriteStatus::Ok;
    return true;
  };
  write.finish = [status, done](bool committed) {
    done(committed ? WriteStatus::Ok : *status == WriteStatus::Ok ? WriteStatus::Failed : *status);
  };
  if (!writer_.submit(std::move(write))) done(WriteStatus::Unavailable);
}

}  // namespace vorkan::server
