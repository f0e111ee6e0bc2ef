#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/store/sqlite_db.h"

namespace vorkan::server {

class Metrics;

// The single writer of the database. Every queued write is taken in one batch
// and run in one transaction (each write inside its own savepoint), which is
// committed without waiting for the disk. A second thread makes committed
// batches durable, as many as have been committed meanwhile, with one sync of
// the WAL, and only then tells each write its outcome; meanwhile the writer
// already runs the next batch. SQLite syncs the WAL itself before each
// checkpoint, and the database after it, so a synced WAL holds every batch
// committed before the sync until it is copied into a synced database.
// WAL checkpoints run on a thread of their own so they never stall a commit;
// the writer only copies the short tail they leave, so that the WAL starts
// over instead of growing.
class GroupCommitWriter {
 public:
  // WAL size that starts a checkpoint. A checkpoint writes each changed page
  // once however often it changed, and its sync of the database delays the
  // WAL syncs that answer writes: a long WAL makes both rarer (replayed in
  // well under a second at start).
  static constexpr long long kCheckpointBytes = 16LL << 20;

  // One write. `apply` runs on the writer thread inside the batch transaction
  // and returns false when the write fails on its own (only its savepoint is
  // rolled back). `finish` is then called once: with true when the batch is
  // durable, false when it is not (apply may not have run at all).
  struct Write {
    std::function<bool(sqlite3* db)> apply;
    std::function<void(bool committed)> finish;
  };

  // Opens the writer's connection on an existing database file. max_batch:
  // most writes committed, or synced, together (0: no limit).
  GroupCommitWriter(const std::string& file, std::size_t queue_limit, Metrics& metrics, std::size_t max_batch = 0);
  // Runs the queued writes, then stops every thread.
  ~GroupCommitWriter();

  // Runs what is queued (and what its completions queue), then refuses new
  // writes and stops every thread. Safe to call more than once.
  void stop();

  // Queues a write; false when the queue is full (the write is not run).
  bool submit(Write write);

 private:
  // A batch committed to the database, on its way to the disk.
  struct Committed {
    bool committed = false;
    std::deque<Write> writes;
  };

  void writer_loop();
  void durability_loop();
  void checkpoint_loop();
  // Runs and commits a batch, then hands it to the durability thread.
  void run_batch(std::deque<Write>& batch);
  // Syncs the WAL for committed batches, then finishes their writes (durability thread).
  void make_durable(std::vector<Committed>& group);
  // Whether wal_fd_ is open on the file the WAL's name leads to (durability thread).
  bool wal_is_current() const;
  // Called after each commit with the WAL's size in pages (writer thread).
  void on_commit(int pages);
  // Copies the last few WAL frames that the background checkpoint left, so
  // the next transaction can start the WAL over (writer thread only).
  void copy_wal_tail();

  std::string file_;
  std::size_t queue_limit_;
  std::size_t max_batch_;
  Metrics& metrics_;
  SqliteDb db_;
  // The writer's transaction control, prepared once.
  Statement begin_, savepoint_, rollback_to_savepoint_, release_savepoint_, commit_, rollback_;
  int wal_fd_ = -1;  // the WAL, opened once for syncing it (durability thread)

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Write> queue_;
  std::atomic<bool> queue_filled_{false};  // queue_ holds writes; read without the mutex while polling
  std::size_t in_flight_ = 0;  // batches handed to the durability thread and not finished yet
  bool stopping_ = false;

  std::mutex durable_mutex_;
  std::condition_variable durable_wake_;
  std::deque<Committed> durable_queue_;
  std::atomic<bool> durable_filled_{false};  // durable_queue_ holds batches; read without the mutex while polling
  bool durable_stopping_ = false;

  std::mutex checkpoint_mutex_;
  std::condition_variable checkpoint_wake_;
  bool checkpoint_due_ = false;
  bool checkpoint_stopping_ = false;
  std::atomic<bool> tail_ready_{false};
  std::atomic<bool> writer_wants_wal_{false};  // the WAL grew too long for the background passes
  int checkpoint_pages_ = 0;  // kCheckpointBytes in pages of this database
  int wal_pages_ = 0;  // the WAL's size after the last commit (writer thread)
  std::thread writer_;
  std::thread durability_;
  std::thread checkpointer_;
};

}  // namespace vorkan::server
