#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store/pg_connection.h"

namespace vorkan::server {

// Reading connections shared by the I/O threads: each read borrows one and
// gives it back; a new one is opened when none is free, a broken one is
// opened again before use.
class PgPool {
 public:
  explicit PgPool(std::string conninfo) : conninfo_(std::move(conninfo)) {}

  class Lease {
   public:
    Lease(PgPool& pool, std::unique_ptr<PgConnection> db) : pool_(pool), db_(std::move(db)) {}
    ~Lease() { pool_.give_back(std::move(db_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PgConnection& operator*() { return *db_; }
    PgConnection* operator->() { return db_.get(); }

   private:
    PgPool& pool_;
    std::unique_ptr<PgConnection> db_;
  };

  // A connection that is up; throws PgError when the server cannot be reached.
  Lease borrow();

 private:
  void give_back(std::unique_ptr<PgConnection> db);

  std::string conninfo_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<PgConnection>> idle_;
};

}  // namespace vorkan::server
