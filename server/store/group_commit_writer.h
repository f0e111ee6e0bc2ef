#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "server/store/sqlite_db.h"

namespace vorkan::server {

class Metrics;

// The single writer of the database. Every queued write is taken in one batch,
// run in one transaction (each write inside its own savepoint), committed with
// full sync, and only then told its outcome. WAL checkpoints run on a thread
// of their own so they never stall a commit; the writer only copies the short
// tail they leave, so that the WAL starts over instead of growing.
class GroupCommitWriter {
 public:
  // One write. `apply` runs on the writer thread inside the batch transaction
  // and returns false when the write fails on its own (only its savepoint is
  // rolled back). `finish` is then called once: with true when the batch was
  // committed durably, false when it was not (apply may not have run at all).
  struct Write {
    std::function<bool(sqlite3* db)> apply;
    std::function<void(bool committed)> finish;
  };

  // Opens the writer's connection on an existing database file. max_batch:
  // most writes committed together (0: everything queued). gather_wait: how
  // long a batch may wait for the clients that the last commit answered to
  // send their next writes (see writer_loop), 0 for not at all.
  GroupCommitWriter(const std::string& file, std::size_t queue_limit, Metrics& metrics, std::size_t max_batch = 0,
                    std::chrono::microseconds gather_wait = std::chrono::microseconds(0));
  // Runs the queued writes, then stops both threads.
  ~GroupCommitWriter();

  // Runs what is queued (and what its completions queue), then refuses new
  // writes and stops both threads. Safe to call more than once.
  void stop();

  // Queues a write; false when the queue is full (the write is not run).
  bool submit(Write write);

 private:
  void writer_loop();
  void checkpoint_loop();
  void run_batch(std::deque<Write>& batch);
  // Called after each commit with the log's size in pages (writer thread).
  void on_commit(int pages);
  // Copies the last few WAL frames that the background checkpoint left, so
  // the next transaction can start the WAL over (writer thread only).
  void copy_wal_tail();

  std::string file_;
  std::size_t queue_limit_;
  std::size_t max_batch_;
  std::chrono::microseconds gather_wait_;
  Metrics& metrics_;
  SqliteDb db_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Write> queue_;
  std::size_t arrived_during_commit_ = 0;  // queued while the last batch ran (writer thread sets it)
  bool stopping_ = false;
  std::mutex checkpoint_mutex_;
  std::condition_variable checkpoint_wake_;
  bool checkpoint_due_ = false;
  bool checkpoint_stopping_ = false;
  std::atomic<bool> tail_ready_{false};
  std::atomic<bool> writer_wants_log_{false};  // the log grew too long for the background passes
  int log_pages_ = 0;  // the log's size after the last commit (writer thread)
  std::thread writer_;
  std::thread checkpointer_;
};

}  // namespace vorkan::server
