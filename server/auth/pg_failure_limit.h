#pragma once
#include <chrono>
#include <string>

#include "server/auth/failure_limit.h"
#include "server/store/pg_pool.h"

namespace vorkan::server {

// Failed sign-ins counted in PostgreSQL, so that a limit holds across every
// server over the database; times are the database's own clock. A failure
// that cannot be counted or read is logged, and the sign-in goes on as
// without a limit rather than locking everyone out while the database is away.
class PgFailureLimit : public FailureLimit {
 public:
  // scope: what this limit counts by ("account", "address", ...); keys of
  // different scopes never meet. limit 0 turns the limit off.
  PgFailureLimit(PgPool& db, std::string scope, unsigned limit, std::chrono::seconds window)
      : db_(db), scope_(std::move(scope)), limit_(limit), window_ms_(std::to_string(window.count() * 1000)) {}

  bool blocked(const std::string& key) override;
  void record_failure(const std::string& key) override;
  void clear(const std::string& key) override;
  bool any_blocked(const std::string& prefix) override;
  void clear_prefix(const std::string& prefix) override;

 private:
  PgPool& db_;
  std::string scope_;
  unsigned limit_;
  std::string window_ms_;
};

}  // namespace vorkan::server
