#include "server/store/checkpointer.h"

#include <algorithm>
#include <chrono>

#include "server/store/sqlite_db.h"

namespace vorkan::server {
namespace {

// Frames left behind by a background pass that the writer copies itself.
constexpr int kTailPages = 128;
// A WAL this many times the checkpoint size is copied by the writer itself
// between two batches: under writes faster than the background passes it
// would otherwise grow without end.
constexpr int kMaxWalFactor = 2;

}  // namespace

Checkpointer::Checkpointer(std::string file, long long page_bytes)
    : file_(std::move(file)),
      checkpoint_pages_(static_cast<int>(kCheckpointBytes / std::max(512LL, page_bytes))),
      thread_([this] { run(); }) {}

Checkpointer::~Checkpointer() { stop(); }

void Checkpointer::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void Checkpointer::committed(int wal_pages) {
  wal_pages_ = wal_pages;
  if (wal_pages < checkpoint_pages_) return;
  {
    std::lock_guard lock(mutex_);
    due_ = true;
  }
  wake_.notify_one();
}

void Checkpointer::run() {
  SqliteDb db(file_, false);
  // A connection knows the database is in WAL mode only once it has read it;
  // before that a checkpoint call does nothing at all.
  db.exec("PRAGMA journal_mode=WAL");
  bool again = false;
  int previous_done = 0;  // frames copied after the last pass, while passes repeat
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (!again) wake_.wait_for(lock, std::chrono::seconds(2), [this] { return stopping_ || due_; });
      // While the writer copies a log that grew too long, passes stay away
      // from the checkpoint it needs.
      wake_.wait_for(lock, std::chrono::seconds(2),
                     [this] { return stopping_ || !writer_wants_wal_.load(std::memory_order_acquire); });
      if (stopping_) return;
      due_ = false;
    }
    int log_pages = 0, done_pages = 0;
    int rc = sqlite3_wal_checkpoint_v2(db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_pages, &done_pages);
    again = false;
    if (rc != SQLITE_OK || log_pages <= 0 || done_pages >= log_pages || log_pages - done_pages <= kTailPages) {
      if (rc == SQLITE_OK && log_pages > done_pages) tail_ready_.store(true, std::memory_order_release);
      previous_done = 0;
      continue;
    }
    // Go on at once with what was appended meanwhile, but only while passes
    // make progress (a reader holding old frames stops them).
    again = done_pages > previous_done;
    previous_done = again ? done_pages : 0;
  }
}

void Checkpointer::copy_tail(sqlite3* writer_db) {
  // Once it wants the log, the writer tries again before every batch until it has copied all of it.
  const bool wanted =
      wal_pages_ >= kMaxWalFactor * checkpoint_pages_ || writer_wants_wal_.load(std::memory_order_acquire);
  if (!tail_ready_.exchange(false, std::memory_order_acq_rel) && !wanted) return;
  int log_pages = 0, done_pages = 0;
  int rc = sqlite3_wal_checkpoint_v2(writer_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_pages, &done_pages);
  // A background pass holds the checkpoint: the passes wait after it, and
  // the writer copies the rest before a later batch.
  const bool copied = rc == SQLITE_OK && done_pages >= log_pages;
  if (copied) {
    wal_pages_ = 0;
    if (writer_wants_wal_.exchange(false, std::memory_order_acq_rel)) {
      std::lock_guard lock(mutex_);  // the pass waiting for it sees the change
      wake_.notify_one();
    }
  } else {
    writer_wants_wal_.store(true, std::memory_order_release);
  }
}

}  // namespace vorkan::server
