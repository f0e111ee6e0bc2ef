#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <thread>

#include "server/store/checkpointer.h"
#include "server/store/sqlite_db.h"
#include "server/store/work_queue.h"

namespace vorkan::server {

// What the writer tells about its commits (the server counts them in its metrics).
struct CommitObserver {
  // A group of writes was made durable by one sync that took `seconds`.
  std::function<void(std::size_t writes, double seconds)> durable;
  // A commit or a sync failed.
  std::function<void()> failed;
};

// The single writer of the database. Every queued write is taken in one batch
// and run in one transaction (each write inside its own savepoint), which is
// committed without waiting for the disk. A second thread makes committed
// batches durable, as many as have been committed meanwhile, with one sync of
// the WAL, and only then tells each write its outcome; meanwhile the writer
// already runs the next batch. SQLite syncs the WAL itself before each
// checkpoint, and the database after it, so a synced WAL holds every batch
// committed before the sync until it is copied into a synced database.
// Checkpoints are the Checkpointer's.
class GroupCommitWriter {
 public:
  static constexpr long long kCheckpointBytes = Checkpointer::kCheckpointBytes;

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
  GroupCommitWriter(const std::string& file, std::size_t queue_limit, CommitObserver observer = {},
                    std::size_t max_batch = 0);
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
  // Runs and commits a batch, then hands it to the durability thread.
  void run_batch(std::deque<Write>& batch);
  // Syncs the WAL for committed batches, then finishes their writes (durability thread).
  void make_durable(std::deque<Committed>& group);
  // Syncs the WAL; the problem when it could not (durability thread).
  std::string sync_wal();
  // Whether wal_fd_ is open on the file the WAL's name leads to (durability thread).
  bool wal_is_current() const;

  std::string file_;
  std::size_t max_batch_;
  CommitObserver observer_;
  SqliteDb db_;
  // The writer's transaction control, prepared once.
  Statement begin_, savepoint_, rollback_to_savepoint_, release_savepoint_, commit_, rollback_;
  int wal_fd_ = -1;  // the WAL, opened once for syncing it (durability thread)
  WorkQueue<Write> writes_;        // to the writer thread
  WorkQueue<Committed> committed_;  // to the durability thread
  Checkpointer checkpointer_;
  std::thread writer_;
  std::thread durability_;
};

}  // namespace vorkan::server
