/*
 * Lends connections one borrower at a time, taking the most recently returned first and opening
 * another when none is idle.
 */
#include "server/store/pg_pool.h"

namespace vorkan::server {

PgPool::Lease PgPool::borrow() {
  std::unique_ptr<PgConnection> db;
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      db = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  // Connecting happens outside the lock, so a slow server does not hold up other borrowers.
  if (!db) db = std::make_unique<PgConnection>(conninfo_);
  if (!db->reconnect()) {
    give_back(std::move(db));
    throw PgError("the PostgreSQL server cannot be reached");
  }
  return Lease(*this, std::move(db));
}

void PgPool::give_back(std::unique_ptr<PgConnection> db) {
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(db));
}

}  // namespace vorkan::server
