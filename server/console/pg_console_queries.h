#pragma once
#include <string>

#include "server/console/console_queries.h"
#include "server/store/pg_pool.h"
#include "server/store/pg_writer.h"

namespace vorkan::server {

// The console's queries on the PostgreSQL store: reads on the pool's
// connections, writes through its writer. Sets up its tables when they are
// missing (a database that has them needs no DDL rights). The name search
// reads the profiles without an index of its own.
class PgConsoleQueries : public ConsoleQueries {
 public:
  // setup: the connection that sets the tables up; refresh_lifetime_seconds:
  // how long refresh tokens live (the last sign-in is when the newest one was
  // handed out).
  PgConsoleQueries(PgConnection& setup, PgPool& readers, PgWriter& writer, std::int64_t refresh_lifetime_seconds);

  std::optional<std::vector<PlayerRow>> players(PlayerMatch match, const std::string& text, const OrderKey& after,
                                                std::size_t limit) override;
  std::optional<std::optional<AccountDetails>> account(const std::string& uid) override;
  std::optional<std::vector<DocumentRow>> documents(const std::string& prefix, const std::string& after,
                                                    std::size_t limit) override;
  std::optional<std::optional<DocumentRow>> document(const std::string& path) override;
  std::optional<std::vector<PlayerRow>> redeemers(const std::string& card_id, std::size_t limit) override;
  std::optional<std::string> operator_hash(const std::string& name) override;
  void set_operator(const std::string& name, const std::string& hash, Done done) override;
  std::optional<bool> disabled(const std::string& uid) override;
  void set_disabled(const std::string& uid, bool disabled, Done done) override;
  std::optional<StoreState> store_state() override;
  void audit(AuditEntry entry, Done done) override;
  std::optional<std::vector<AuditEntry>> audit_entries(std::int64_t before_id, std::size_t limit) override;

 private:
  // Runs read with a borrowed connection; nullopt, logged, when the database fails it.
  template <class T, class F>
  std::optional<T> read(F&& read);

  PgPool& readers_;
  PgWriter& writer_;
  std::int64_t refresh_lifetime_;
};

}  // namespace vorkan::server
