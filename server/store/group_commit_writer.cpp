#include "server/store/group_commit_writer.h"

#include <chrono>

#include "server/http/log.h"
#include "server/metrics/metrics.h"

namespace vorkan::server {
namespace {

constexpr int kCheckpointPages = 4000;

// True on writer threads: their completions may still queue writes while stopping.
thread_local bool on_writer_thread = false;

int on_wal_commit(void* self, sqlite3*, const char*, int pages) {
  if (pages >= kCheckpointPages) static_cast<std::function<void()>*>(self)->operator()();
  return SQLITE_OK;
}

}  // namespace

GroupCommitWriter::GroupCommitWriter(const std::string& file, std::size_t queue_limit, Metrics& metrics,
                                     std::size_t max_batch, std::chrono::microseconds gather_wait)
    : file_(file),
      queue_limit_(queue_limit),
      max_batch_(max_batch),
      gather_wait_(gather_wait),
      metrics_(metrics),
      db_(file, false) {
  db_.exec_or_throw("PRAGMA journal_mode=WAL");
  db_.exec_or_throw("PRAGMA synchronous=FULL");
  db_.exec_or_throw("PRAGMA wal_autocheckpoint=0");
  checkpoint_request_ = [this] {
    {
      std::lock_guard lock(checkpoint_mutex_);
      checkpoint_due_ = true;
    }
    checkpoint_wake_.notify_one();
  };
  sqlite3_wal_hook(db_.handle(), on_wal_commit, &checkpoint_request_);
  writer_ = std::thread([this] { writer_loop(); });
  checkpointer_ = std::thread([this] { checkpoint_loop(); });
}

GroupCommitWriter::~GroupCommitWriter() { stop(); }

void GroupCommitWriter::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_one();
  writer_.join();
  {
    std::lock_guard lock(checkpoint_mutex_);
    checkpoint_stopping_ = true;
  }
  checkpoint_wake_.notify_one();
  checkpointer_.join();
  sqlite3_wal_hook(db_.handle(), nullptr, nullptr);
}

bool GroupCommitWriter::submit(Write write) {
  {
    std::lock_guard lock(mutex_);
    bool draining = stopping_ && !on_writer_thread;
    if (draining || queue_.size() >= queue_limit_) return false;
    queue_.push_back(std::move(write));
  }
  wake_.notify_one();
  return true;
}

void GroupCommitWriter::writer_loop() {
  on_writer_thread = true;
  std::deque<Write> batch;
  std::size_t last_batch = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      // Fewer writes than the last commit carried: its clients are likely
      // sending their next ones right now, so give them a moment to share
      // this commit. A batch that waits in vain makes the next wait shorter
      // in effect (the expected size follows the batches actually taken).
      std::size_t expected = max_batch_ == 0 ? last_batch : std::min(last_batch, max_batch_);
      if (gather_wait_.count() > 0 && queue_.size() < expected)
        wake_.wait_for(lock, gather_wait_, [&] { return stopping_ || queue_.size() >= expected; });
      if (max_batch_ == 0 || queue_.size() <= max_batch_) {
        batch.swap(queue_);
      } else {
        auto end = queue_.begin() + static_cast<std::ptrdiff_t>(max_batch_);
        batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(end));
        queue_.erase(queue_.begin(), end);
      }
    }
    last_batch = batch.size();
    run_batch(batch);
    batch.clear();
  }
}

void GroupCommitWriter::run_batch(std::deque<Write>& batch) {
  auto started = std::chrono::steady_clock::now();
  bool began = db_.exec("BEGIN IMMEDIATE");
  if (began) {
    for (auto& write : batch) {
      db_.exec("SAVEPOINT w");
      if (!write.apply(db_.handle())) db_.exec("ROLLBACK TO w");
      db_.exec("RELEASE w");
    }
  }
  bool committed = began && db_.exec("COMMIT");
  if (committed) {
    metrics_.record_commit(batch.size(),
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  } else {
    log_failure("commit_failed", {{"error", db_.last_error()}, {"writes", std::to_string(batch.size())}});
    if (began) db_.exec("ROLLBACK");
    metrics_.record_commit_failure();
  }
  for (auto& write : batch) write.finish(committed);
}

void GroupCommitWriter::checkpoint_loop() {
  SqliteDb db(file_, false);
  for (;;) {
    {
      std::unique_lock lock(checkpoint_mutex_);
      checkpoint_wake_.wait_for(lock, std::chrono::seconds(2), [this] { return checkpoint_stopping_ || checkpoint_due_; });
      if (checkpoint_stopping_) return;
      checkpoint_due_ = false;
    }
    int log_pages = 0, done_pages = 0;
    sqlite3_wal_checkpoint_v2(db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_pages, &done_pages);
  }
}

}  // namespace vorkan::server
