#pragma once
#include "server/auth/accounts.h"
#include "server/clock/wall_clock.h"
#include "server/store/pg_connection.h"
#include "server/store/pg_pool.h"
#include "server/store/pg_writer.h"

namespace vorkan::server {

// Accounts and refresh tokens in PostgreSQL, shared by every server over the
// database: a token made on one works on all, a revocation holds on all.
class PgAccountStore : public Accounts {
 public:
  PgAccountStore(PgPool& readers, PgWriter& writer, const WallClock& clock = system_wall_clock())
      : readers_(readers), writer_(writer), clock_(clock) {}

  AccountLookup find_by_email(const std::string& email) override;
  AccountLookup find_by_uid(const std::string& uid) override;
  AccountLookup find_by_google_subject(const std::string& subject) override;

  void create(Account account, RefreshRecord refresh, std::function<void(CreateStatus)> done) override;
  void add_refresh(RefreshRecord refresh, std::function<void(bool)> done) override;
  void rotate_refresh(std::string old_digest, std::int64_t now, RefreshRecord fresh,
                      std::function<void(RefreshRotation)> done) override;
  void revoke_all(std::string uid, std::function<void(bool)> done) override;

 private:
  AccountLookup find(const PgStatement& statement, const std::string& value);
  // Queues a write whose outcome is whether it was applied and committed.
  void submit(std::function<bool(PgConnection&)> apply, std::function<void(bool)> done);

  PgPool& readers_;
  PgWriter& writer_;
  const WallClock& clock_;
};

}  // namespace vorkan::server
