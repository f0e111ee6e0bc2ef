#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <sqlite3.h>

namespace vorkan::server {

// Copies the WAL back into the database on a thread and connection of its
// own, so that checkpoints never hold a commit. Under steady writes a pass
// never catches the frames appended meanwhile, so passes repeat until only a
// short tail is left, which the writer copies between two batches (a few
// pages, well under a commit's time): its next transaction then starts the
// WAL over from its beginning instead of growing it (a sync of a growing file
// costs several times one that overwrites).
class Checkpointer {
 public:
  // WAL size that starts a checkpoint. A checkpoint writes each changed page
  // once however often it changed, and its sync of the database delays the
  // WAL syncs that answer writes: a long WAL makes both rarer (replayed in
  // well under a second at start).
  static constexpr long long kCheckpointBytes = 16LL << 20;

  // Starts the thread on the database file; page_bytes: its page size.
  Checkpointer(std::string file, long long page_bytes);
  // stop().
  ~Checkpointer();
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  // Ends the thread; safe to call more than once.
  void stop();

  // The writer's side (writer thread only): after each commit, with the
  // WAL's size in pages...
  void committed(int wal_pages);
  // ...and before each batch, on the writer's connection: copies the tail a
  // pass left, or the whole WAL once it grew past what the passes keep up with.
  void copy_tail(sqlite3* writer_db);

 private:
  void run();

  const std::string file_;
  const int checkpoint_pages_;  // kCheckpointBytes in pages of this database
  std::mutex mutex_;
  std::condition_variable wake_;
  bool due_ = false;
  bool stopping_ = false;
  std::atomic<bool> tail_ready_{false};
  std::atomic<bool> writer_wants_wal_{false};  // the WAL grew too long for the passes
  int wal_pages_ = 0;  // the WAL's size after the last commit (writer thread)
  std::thread thread_;
};

}  // namespace vorkan::server
