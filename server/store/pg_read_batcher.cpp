#include "server/store/pg_read_batcher.h"

#include <optional>
#include <unordered_map>

#include "server/log/log.h"
#include "server/store/pg_connection.h"
#include "server/store/pg_document_store.h"

namespace vorkan::server {
namespace {

// A reader does not look for new reads before it sleeps: it would take its
// core from the I/O threads that make them.
constexpr std::chrono::microseconds kReaderPollTime{0};

constexpr PgStatement kSelectMany{"doc_select_many", "SELECT path, body, sum FROM docs WHERE path = ANY($1::text[])"};

// The outcome of a read that did not reach the database's answer.
Documents::Read failed_read() {
  Documents::Read read;
  read.failed = true;
  return read;
}

// The text form of a PostgreSQL text[] holding `items`, each quoted.
std::string pg_text_array(const std::vector<const std::string*>& items) {
  std::string out = "{";
  for (const std::string* item : items) {
    if (out.size() > 1) out += ',';
    out += '"';
    for (char c : *item) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

}  // namespace

PgReadBatcher::PgReadBatcher(std::string conninfo, unsigned readers, std::size_t max_batch)
    : conninfo_(std::move(conninfo)), max_batch_(max_batch), queue_(0, kReaderPollTime) {
  for (unsigned i = 0; i < std::max(readers, 1u); ++i) threads_.emplace_back([this] { reader_loop(); });
}

PgReadBatcher::~PgReadBatcher() {
  queue_.close();
  for (auto& thread : threads_) thread.join();
}

void PgReadBatcher::read(std::string key, Documents::ReadDone done) {
  if (!queue_.push(Read{std::move(key), std::move(done)})) done(failed_read());
}

void PgReadBatcher::reader_loop() {
  std::optional<PgConnection> db;
  std::deque<Read> batch;
  while (queue_.take(batch, max_batch_, [](const Read&) { return std::size_t{1}; })) {
    std::optional<std::unordered_map<std::string, Documents::Read>> found;
    try {
      found = run_batch(db, batch);
    } catch (const PgError& e) {
      log_failure("read_failed", {{"error", e.what()}});
    }
    for (Read& r : batch) {
      if (!found) {
        r.done(failed_read());
        continue;
      }
      auto it = found->find(r.key);
      r.done(it == found->end() ? Documents::Read{} : it->second);
    }
    batch.clear();
  }
}

std::unordered_map<std::string, Documents::Read> PgReadBatcher::run_batch(std::optional<PgConnection>& db,
                                                                           const std::deque<Read>& batch) const {
  std::vector<const std::string*> keys;
  keys.reserve(batch.size());
  for (const Read& r : batch) keys.push_back(&r.key);
  const std::string array = pg_text_array(keys);
  if (!db) db.emplace(conninfo_);
  if (!db->reconnect()) throw PgError("the PostgreSQL server cannot be reached");
  PgResult rows = db->run(kSelectMany, {array});
  std::unordered_map<std::string, Documents::Read> found;
  for (int row = 0; row < rows.rows(); ++row) {
    std::string path = rows.text(row, 0);
    std::optional<std::string> body = verified_document_body(rows, row, 1, path);
    Documents::Read read;
    if (body) {
      read.text = std::make_shared<const std::string>(std::move(*body));
      read.version = rows.integer(row, 2);
    } else {
      read.failed = true;
    }
    found.emplace(std::move(path), std::move(read));
  }
  return found;
}

}  // namespace vorkan::server
