#include "server/store/pg_read_batcher.h"

#include <sys/ioctl.h>

#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/log/log.h"
#include "server/store/pg_connection.h"
#include "server/store/pg_document_store.h"

namespace vorkan::server {
namespace asio = boost::asio;

namespace {

constexpr PgStatement kSelectMany{"doc_select_many", "SELECT path, body, sum FROM docs WHERE path = ANY($1::text[])"};

// The outcome of a read that did not reach the database's answer.
Documents::Read failed_read() {
  Documents::Read read;
  read.failed = true;
  return read;
}

struct PendingRead {
  std::string key;
  Documents::ReadDone done;
};

// The text form of a PostgreSQL text[] holding the reads' keys, each quoted.
std::string pg_text_array(const std::vector<PendingRead>& reads) {
  std::string out = "{";
  for (const PendingRead& read : reads) {
    if (out.size() > 1) out += ',';
    out += '"';
    for (char c : read.key) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

// The documents of a batch's answer, by path.
std::unordered_map<std::string, Documents::Read> found_documents(const PgResult& rows) {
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

// One event loop's reads of one batcher: its connection, whose socket the
// loop watches, the batch in flight and the reads queued for the next. Runs
// on the loop's thread only.
class LoopReader {
 public:
  LoopReader(asio::io_context& loop, std::string conninfo, std::size_t max_batch)
      : loop_(loop), socket_(loop), conninfo_(std::move(conninfo)), max_batch_(max_batch) {}
  // The connection closes its socket itself.
  ~LoopReader() {
    if (connector_.joinable()) connector_.join();
    forget_socket();
  }
  LoopReader(const LoopReader&) = delete;
  LoopReader& operator=(const LoopReader&) = delete;

  void read(std::string key, Documents::ReadDone done) {
    queued_.push_back(PendingRead{std::move(key), std::move(done)});
    // The reads the loop makes in the same round (every ready connection's
    // request) go in one query: it is sent once they are all queued.
    if (in_flight_.empty() && !send_posted_) {
      send_posted_ = true;
      asio::post(loop_, [this] {
        send_posted_ = false;
        send_next();
      });
    }
  }

 private:
  // Sends the queued reads when no query is in flight; batches that cannot
  // be sent fail. Without a connection the reads wait for one.
  void send_next() {
    while (in_flight_.empty() && !queued_.empty()) {
      if (!db_ || !db_->healthy()) return start_connect();
      take_batch();
      if (send_query()) return;
      finish(nullptr);
    }
  }

  void take_batch() {
    const std::size_t count = std::min(max_batch_, queued_.size());
    for (std::size_t i = 0; i < count; ++i) {
      in_flight_.push_back(std::move(queued_.front()));
      queued_.pop_front();
    }
  }

  // Opens a connection on a thread of its own, so that the loop goes on
  // serving meanwhile however long the connect takes (it is bounded by the
  // connect timeout).
  void start_connect() {
    if (connecting_) return;
    close();
    connecting_ = true;
    if (connector_.joinable()) connector_.join();  // the last one has handed its connection over
    connector_ = std::thread([this] {
      std::unique_ptr<PgConnection> db;
      std::string error;
      try {
        db = std::make_unique<PgConnection>(conninfo_);
        db->prepare(kSelectMany);
        if (PQsetnonblocking(db->native(), 1) != 0) throw PgError("cannot send to PostgreSQL without blocking");
      } catch (const std::exception& e) {
        db.reset();
        error = e.what();
      }
      asio::post(loop_, [this, db = std::move(db), error = std::move(error)]() mutable {
        connected(std::move(db), error);
      });
    });
  }

  // The connect's outcome: the waiting reads are sent, or they fail (the
  // next read tries again).
  void connected(std::unique_ptr<PgConnection> db, const std::string& error) {
    connecting_ = false;
    if (db) {
      db_ = std::move(db);
      socket_.assign(PQsocket(db_->native()));
      return send_next();
    }
    log_failure("read_failed", {{"error", error}});
    while (!queued_.empty()) {
      take_batch();
      finish(nullptr);
    }
  }

  bool send_query() {
    const std::string keys = pg_text_array(in_flight_);
    const char* values[] = {keys.c_str()};
    const int lengths[] = {static_cast<int>(keys.size())};
    const int formats[] = {0};
    if (PQsendQueryPrepared(db_->native(), kSelectMany.name, 1, values, lengths, formats, 1) != 1) {
      log_failure("read_failed", {{"error", "cannot send to PostgreSQL: " + error_text()}});
      close();
      return false;
    }
    flush();
    return true;
  }

  // Sends what libpq holds of the query, then waits for the answer.
  void flush() {
    const int unsent = PQflush(db_->native());
    if (unsent < 0) return lost();
    if (unsent == 0) return wait_for_answer();
    socket_.async_wait(asio::posix::descriptor_base::wait_write, [this](const boost::system::error_code& ec) {
      if (ec == asio::error::operation_aborted) return;
      if (ec) return lost();
      flush();
    });
  }

  void wait_for_answer() {
    socket_.async_wait(asio::posix::descriptor_base::wait_read, [this](const boost::system::error_code& ec) {
      if (ec == asio::error::operation_aborted) return;
      if (ec) return lost();
      take_answer();
    });
  }

  // Reads what has arrived; answers the batch once its result is whole.
  void take_answer() {
    PGconn* conn = db_->native();
    // The loop hears of new bytes only once: what libpq left in the socket
    // is read now, or nothing would tell the loop it is there.
    do {
      if (PQconsumeInput(conn) != 1) return lost();
    } while (PQisBusy(conn) && bytes_waiting());
    while (!PQisBusy(conn)) {
      PGresult* result = PQgetResult(conn);
      if (!result) {
        finish(answer_ ? &*answer_ : nullptr);
        answer_.reset();
        return send_next();
      }
      PgResult held(result);
      if (answer_ || PQresultStatus(result) == PGRES_TUPLES_OK) {
        if (!answer_) answer_.emplace(std::move(held));
        continue;
      }
      log_failure("read_failed", {{"error", result_error(result)}});
    }
    wait_for_answer();
  }

  bool bytes_waiting() const {
    int bytes = 0;
    return ::ioctl(PQsocket(db_->native()), FIONREAD, &bytes) == 0 && bytes > 0;
  }

  // The connection broke under the batch in flight: it fails, and the next
  // batch opens a new connection.
  void lost() {
    log_failure("read_failed", {{"error", "the connection to PostgreSQL is lost: " + error_text()}});
    close();
    answer_.reset();
    finish(nullptr);
    send_next();
  }

  void close() {
    forget_socket();
    db_.reset();
  }

  // Answers the batch in flight from `answer` (nullptr: the batch failed).
  void finish(const PgResult* answer) {
    std::vector<PendingRead> batch = std::move(in_flight_);
    in_flight_.clear();
    std::optional<std::unordered_map<std::string, Documents::Read>> found;
    if (answer) found = found_documents(*answer);
    for (PendingRead& r : batch) {
      if (!found) {
        r.done(failed_read());
        continue;
      }
      auto it = found->find(r.key);
      r.done(it == found->end() ? Documents::Read{} : it->second);
    }
  }

  // Stops watching the socket without closing it.
  void forget_socket() {
    if (!socket_.is_open()) return;
    boost::system::error_code ignored;
    socket_.cancel(ignored);
    socket_.release();
  }

  std::string error_text() const {
    std::string text = db_ ? PQerrorMessage(db_->native()) : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }

  static std::string result_error(PGresult* result) {
    std::string text = PQresultErrorMessage(result);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }

  asio::io_context& loop_;
  asio::posix::stream_descriptor socket_;
  std::string conninfo_;
  std::size_t max_batch_;
  std::unique_ptr<PgConnection> db_;
  bool connecting_ = false;
  std::thread connector_;
  std::deque<PendingRead> queued_;
  std::vector<PendingRead> in_flight_;
  std::optional<PgResult> answer_;
  bool send_posted_ = false;
};

// The readers of one event loop, one per batcher, ending with the loop.
class LoopReaders : public asio::execution_context::service {
 public:
  static inline asio::execution_context::id id;
  explicit LoopReaders(asio::execution_context& context) : asio::execution_context::service(context) {}

  LoopReader& reader(unsigned long batcher, asio::io_context& loop, const std::string& conninfo,
                     std::size_t max_batch) {
    auto& reader = readers_[batcher];
    if (!reader) reader = std::make_unique<LoopReader>(loop, conninfo, max_batch);
    return *reader;
  }

 private:
  // Before the loop's own parts stop: the readers stop watching their sockets.
  void shutdown() override { readers_.clear(); }
  std::map<unsigned long, std::unique_ptr<LoopReader>> readers_;
};

std::atomic<unsigned long> next_batcher_id{1};

}  // namespace

PgReadBatcher::PgReadBatcher(std::string conninfo, std::size_t max_batch)
    : conninfo_(std::move(conninfo)), max_batch_(std::max<std::size_t>(max_batch, 1)), id_(next_batcher_id++) {}

void PgReadBatcher::read(std::string key, asio::io_context& loop, Documents::ReadDone done) {
  asio::use_service<LoopReaders>(loop).reader(id_, loop, conninfo_, max_batch_).read(std::move(key), std::move(done));
}

}  // namespace vorkan::server
