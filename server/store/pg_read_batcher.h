#pragma once
#include <cstddef>
#include <string>

#include "server/store/documents.h"

namespace boost::asio {
class io_context;
}

namespace vorkan::server {

// The PostgreSQL store's document reads, made by each I/O thread itself on
// a connection of its own that its event loop watches: no other thread is
// woken for a read. The reads a loop makes while its query is in flight are
// asked for in its next query, one round trip for the whole batch (`WHERE
// path = ANY(...)`). A read is queued only once its request has arrived and
// its query is sent only after that, so it sees every write acknowledged
// before, on any server. A lost connection fails its batch (500, never
// "nothing stored") and is opened again for the next.
class PgReadBatcher {
 public:
  // `max_batch`: most reads in one query.
  PgReadBatcher(std::string conninfo, std::size_t max_batch);
  PgReadBatcher(const PgReadBatcher&) = delete;
  PgReadBatcher& operator=(const PgReadBatcher&) = delete;

  // Reads `key` on the connection of `loop`, the event loop of the calling
  // thread; `done` is called on that thread, never before read() returns.
  void read(std::string key, boost::asio::io_context& loop, Documents::ReadDone done);

 private:
  std::string conninfo_;
  std::size_t max_batch_;
  unsigned long id_;  // tells the loops' readers of different batchers apart
};

}  // namespace vorkan::server
