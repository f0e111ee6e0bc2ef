#include "server/store/group_commit_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "server/log/log.h"
#include "server/metrics/metrics.h"

namespace vorkan::server {
namespace {

// Frames left behind by a background pass that the writer copies itself.
constexpr int kTailPages = 128;
// A WAL this many times the checkpoint size is copied by the writer itself
// between two batches: under writes faster than the background passes it
// would otherwise grow without end.
constexpr int kMaxWalFactor = 2;

// How long the writer and durability threads keep looking for new work
// before they sleep. Under steady writes the next one arrives well within
// this; waking a sleeping thread instead costs tens of microseconds, which
// every write would wait for twice.
constexpr auto kPollTime = std::chrono::microseconds(200);

// Polls `filled` for up to kPollTime, yielding the core between polls.
void poll_briefly(const std::atomic<bool>& filled) {
  const auto until = std::chrono::steady_clock::now() + kPollTime;
  while (!filled.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
}

// True on the writer and durability threads: completions may still queue writes while stopping.
thread_local bool on_writer_thread = false;

}  // namespace

GroupCommitWriter::GroupCommitWriter(const std::string& file, std::size_t queue_limit, Metrics& metrics,
                                     std::size_t max_batch)
    : file_(file),
      queue_limit_(queue_limit),
      max_batch_(max_batch),
      metrics_(metrics),
      db_(file, false),
      begin_(db_.handle(), "BEGIN IMMEDIATE"),
      savepoint_(db_.handle(), "SAVEPOINT w"),
      rollback_to_savepoint_(db_.handle(), "ROLLBACK TO w"),
      release_savepoint_(db_.handle(), "RELEASE w"),
      commit_(db_.handle(), "COMMIT"),
      rollback_(db_.handle(), "ROLLBACK") {
  db_.exec_or_throw("PRAGMA journal_mode=WAL");
  // A commit only writes the WAL; the durability thread syncs it.
  db_.exec_or_throw("PRAGMA synchronous=NORMAL");
  db_.exec_or_throw("PRAGMA wal_autocheckpoint=0");
  {
    Statement page_size(db_.handle(), "PRAGMA page_size");
    long long bytes = page_size.step() == SQLITE_ROW ? page_size.integer(0) : 4096;
    checkpoint_pages_ = static_cast<int>(kCheckpointBytes / std::max(512LL, bytes));
  }
  sqlite3_wal_hook(
      db_.handle(),
      [](void* self, sqlite3*, const char*, int pages) {
        static_cast<GroupCommitWriter*>(self)->on_commit(pages);
        return SQLITE_OK;
      },
      this);
  writer_ = std::thread([this] { writer_loop(); });
  durability_ = std::thread([this] { durability_loop(); });
  checkpointer_ = std::thread([this] { checkpoint_loop(); });
}

GroupCommitWriter::~GroupCommitWriter() {
  stop();
  if (wal_fd_ >= 0) ::close(wal_fd_);
}

void GroupCommitWriter::on_commit(int pages) {
  wal_pages_ = pages;
  if (pages < checkpoint_pages_) return;
  {
    std::lock_guard lock(checkpoint_mutex_);
    checkpoint_due_ = true;
  }
  checkpoint_wake_.notify_one();
}

void GroupCommitWriter::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_one();
  writer_.join();
  {
    std::lock_guard lock(durable_mutex_);
    durable_stopping_ = true;
  }
  durable_wake_.notify_one();
  durability_.join();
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
    queue_filled_.store(true, std::memory_order_release);
  }
  wake_.notify_one();
  return true;
}

void GroupCommitWriter::writer_loop() {
  on_writer_thread = true;
  std::deque<Write> batch;
  for (;;) {
    poll_briefly(queue_filled_);
    {
      std::unique_lock lock(mutex_);
      // While stopping, batches still on their way may finish with writes that queue more.
      wake_.wait(lock, [this] { return !queue_.empty() || (stopping_ && in_flight_ == 0); });
      if (queue_.empty()) return;
      if (max_batch_ == 0 || queue_.size() <= max_batch_) {
        batch.swap(queue_);
      } else {
        auto end = queue_.begin() + static_cast<std::ptrdiff_t>(max_batch_);
        batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(end));
        queue_.erase(queue_.begin(), end);
      }
      queue_filled_.store(!queue_.empty(), std::memory_order_release);
      ++in_flight_;
    }
    copy_wal_tail();
    run_batch(batch);
    batch.clear();
  }
}

void GroupCommitWriter::run_batch(std::deque<Write>& batch) {
  Committed done;
  bool began = begin_.run();
  if (began) {
    for (auto& write : batch) {
      savepoint_.run();
      if (!write.apply(db_.handle())) rollback_to_savepoint_.run();
      release_savepoint_.run();
    }
  }
  done.committed = began && commit_.run();
  if (!done.committed) {
    log_failure("commit_failed", {{"error", db_.last_error()}, {"writes", std::to_string(batch.size())}});
    if (began) rollback_.run();
    metrics_.record_commit_failure();
  }
  done.writes = std::move(batch);
  {
    std::lock_guard lock(durable_mutex_);
    durable_queue_.push_back(std::move(done));
    durable_filled_.store(true, std::memory_order_release);
  }
  durable_wake_.notify_one();
}

void GroupCommitWriter::durability_loop() {
  on_writer_thread = true;
  std::vector<Committed> group;
  for (;;) {
    poll_briefly(durable_filled_);
    {
      std::unique_lock lock(durable_mutex_);
      durable_wake_.wait(lock, [this] { return durable_stopping_ || !durable_queue_.empty(); });
      if (durable_queue_.empty()) return;
      // Everything committed since the last sync shares this one (each batch
      // whole; at most max_batch writes unless one batch alone is larger).
      // It does not wait for more: the writes answered by the last sync
      // arrive while this one runs and share the next.
      std::size_t writes = 0;
      while (!durable_queue_.empty()) {
        std::size_t next = durable_queue_.front().writes.size();
        if (max_batch_ != 0 && writes > 0 && writes + next > max_batch_) break;
        writes += next;
        group.push_back(std::move(durable_queue_.front()));
        durable_queue_.pop_front();
      }
      durable_filled_.store(!durable_queue_.empty(), std::memory_order_release);
    }
    make_durable(group);
    {
      std::lock_guard lock(mutex_);
      in_flight_ -= group.size();
    }
    wake_.notify_one();
    group.clear();
  }
}

bool GroupCommitWriter::wal_is_current() const {
  struct stat open_file {}, named_file {};
  return wal_fd_ >= 0 && ::fstat(wal_fd_, &open_file) == 0 && ::stat((file_ + "-wal").c_str(), &named_file) == 0 &&
         open_file.st_ino == named_file.st_ino && open_file.st_dev == named_file.st_dev;
}

void GroupCommitWriter::make_durable(std::vector<Committed>& group) {
  auto started = std::chrono::steady_clock::now();
  std::size_t committed_writes = 0;
  for (const auto& batch : group)
    if (batch.committed) committed_writes += batch.writes.size();
  bool durable = true;
  if (committed_writes > 0) {
    // One sync covers every frame written before it, whichever descriptor
    // wrote them. SQLite keeps its WAL file while the writer's connection is
    // open; should the name ever lead to another file, nothing is reported
    // durable, as the file SQLite writes can no longer be synced.
    if (wal_fd_ < 0) wal_fd_ = ::open((file_ + "-wal").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    std::string problem;
    if (wal_fd_ < 0)
      problem = std::strerror(errno);
    else if (!wal_is_current())
      problem = "the WAL file was replaced";
    else if (::fdatasync(wal_fd_) != 0)
      problem = std::strerror(errno);
    durable = problem.empty();
    if (durable) {
      metrics_.record_commit(committed_writes,
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    } else {
      log_failure("wal_sync_failed", {{"error", problem}});
      metrics_.record_commit_failure();
    }
  }
  for (auto& batch : group)
    for (auto& write : batch.writes) write.finish(batch.committed && durable);
}

// The WAL is only started again from its beginning once a checkpoint has
// copied every frame; until then each commit appends to it, and a sync of a
// growing file also syncs its size, which costs several times a plain sync.
// Under steady writes a background pass never catches the frames appended
// meanwhile, so passes repeat until only a short tail is left, and the writer
// copies that tail between two batches (a few pages, well under a commit's
// time); its next transaction then restarts the WAL.
void GroupCommitWriter::checkpoint_loop() {
  SqliteDb db(file_, false);
  // A connection knows the database is in WAL mode only once it has read it;
  // before that a checkpoint call does nothing at all.
  db.exec("PRAGMA journal_mode=WAL");
  bool again = false;
  int previous_done = 0;  // frames copied after the last pass, while passes repeat
  for (;;) {
    {
      std::unique_lock lock(checkpoint_mutex_);
      if (!again)
        checkpoint_wake_.wait_for(lock, std::chrono::seconds(2),
                                  [this] { return checkpoint_stopping_ || checkpoint_due_; });
      // While the writer copies a log that grew too long, passes stay away
      // from the checkpoint it needs.
      checkpoint_wake_.wait_for(lock, std::chrono::seconds(2), [this] {
        return checkpoint_stopping_ || !writer_wants_wal_.load(std::memory_order_acquire);
      });
      if (checkpoint_stopping_) return;
      checkpoint_due_ = false;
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

void GroupCommitWriter::copy_wal_tail() {
  // Once it wants the log, the writer tries again before every batch until it has copied all of it.
  const bool wanted = wal_pages_ >= kMaxWalFactor * checkpoint_pages_ || writer_wants_wal_.load(std::memory_order_acquire);
  if (!tail_ready_.exchange(false, std::memory_order_acq_rel) && !wanted) return;
  int log_pages = 0, done_pages = 0;
  int rc = sqlite3_wal_checkpoint_v2(db_.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_pages, &done_pages);
  // A background pass holds the checkpoint: the passes wait after it, and
  // the writer copies the rest before a later batch.
  const bool copied = rc == SQLITE_OK && done_pages >= log_pages;
  if (copied) {
    wal_pages_ = 0;
    if (writer_wants_wal_.exchange(false, std::memory_order_acq_rel)) {
      std::lock_guard lock(checkpoint_mutex_);  // the pass waiting for it sees the change
      checkpoint_wake_.notify_one();
    }
  } else {
    writer_wants_wal_.store(true, std::memory_order_release);
  }
}

}  // namespace vorkan::server
