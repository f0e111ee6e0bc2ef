#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "server/store/group_commit_writer.h"
#include "server/store/pg_connection.h"
#include "server/store/work_queue.h"

namespace vorkan::server {

// The PostgreSQL store's writer: every write queued meanwhile is taken in one
// batch and run in one transaction, committed with synchronous_commit on, and
// only then told its outcome. A batch of single statements goes in one
// pipeline (one round trip, one commit); a batch with a write that reads
// first, or a pipeline that failed, runs with each write in its own
// savepoint, so that a write that fails fails alone. A
// batch that meets a deadlock or a serialization failure with another
// server's writes is run again whole; a lost connection fails the batch and
// is opened again for the next one.
class PgWriter {
 public:
  // One write. `apply` runs on the writer thread inside the batch
  // transaction; it returns false when the write is refused on its own
  // grounds (its savepoint is rolled back) and throws PgError when the
  // database fails it. `finish` is then called once: true when the write was
  // applied and its batch committed.
  struct Write {
    std::function<bool(PgConnection& db)> apply;
    std::function<void(bool committed)> finish;
    // The one statement the write is, when it is one that needs no reading
    // (then `apply` runs just it): such writes share pipelines.
    std::optional<PgCommand> command;
    // Given the command's result once it has run (on the writer thread,
    // again if the batch runs again), when set; it must not throw.
    std::function<void(const PgResult& result)> on_result;
  };
  // The write that is `command` alone; on_result as above.
  static Write command_write(PgCommand command, std::function<void(bool committed)> finish,
                             std::function<void(const PgResult& result)> on_result = {});

  // Connects (throws PgError when it cannot). max_batch: most writes
  // committed together (0: no limit).
  PgWriter(const std::string& conninfo, std::size_t queue_limit, CommitObserver observer = {},
           std::size_t max_batch = 0);
  // Runs the queued writes, then stops the thread.
  ~PgWriter();

  // Runs what is queued (and what its completions queue), then refuses new
  // writes and stops the thread. Safe to call more than once.
  void stop();
  // Queues a write; false when the queue is full (the write is not run).
  bool submit(Write write);

 private:
  static constexpr int kAttempts = 3;

  void writer_loop();
  void run_batch(std::deque<Write>& batch);
  // Runs the batch in one transaction; which writes applied, or throws.
  std::vector<bool> run_transaction(std::deque<Write>& batch);
  // Runs a batch of commands in one pipeline; false when the batch is not
  // all commands or the pipeline failed on a write's own error (throws when
  // the connection is lost or another transaction is in the way).
  bool run_pipeline(std::deque<Write>& batch);

  std::size_t max_batch_;
  CommitObserver observer_;
  PgConnection db_;
  WorkQueue<Write> writes_;
  std::thread writer_;
};

}  // namespace vorkan::server
