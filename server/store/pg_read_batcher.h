#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/store/documents.h"
#include "server/store/pg_connection.h"
#include "server/store/work_queue.h"

namespace vorkan::server {

// The PostgreSQL store's document reads: every read queued while a reader
// thread was busy is asked for in that thread's next query, one round trip
// for the whole batch (`WHERE path = ANY(...)`). A read is queued only once
// its request has arrived and its query is sent only after that, so it sees
// every write acknowledged before, on any server. A lost connection fails
// its batch (500, never "nothing stored") and is opened again for the next.
class PgReadBatcher {
 public:
  // `readers`: threads, each with a connection of its own; `max_batch`:
  // most reads in one query.
  PgReadBatcher(std::string conninfo, unsigned readers, std::size_t max_batch);
  // Answers the queued reads, then stops the threads.
  ~PgReadBatcher();
  PgReadBatcher(const PgReadBatcher&) = delete;
  PgReadBatcher& operator=(const PgReadBatcher&) = delete;

  // Queues the read of `key`; `done` is called on a reader thread.
  void read(std::string key, Documents::ReadDone done);

 private:
  struct Read {
    std::string key;
    Documents::ReadDone done;
  };
  void reader_loop();
  // The documents found for the batch's keys, by path; throws PgError.
  std::unordered_map<std::string, Documents::Read> run_batch(std::optional<PgConnection>& db,
                                                             const std::deque<Read>& batch) const;

  std::string conninfo_;
  std::size_t max_batch_;
  WorkQueue<Read> queue_;
  std::vector<std::thread> threads_;
};

}  // namespace vorkan::server
