#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "server/console/console_queries.h"
#include "server/store/group_commit_writer.h"
#include "server/store/sqlite_db.h"

namespace vorkan::server {

// The console's queries on the SQLite database: reads on a connection of
// their own, writes through the group-commit writer. Sets up its tables and
// the indexes its searches need (e-mail, and the profiles' names) when missing.
class SqliteConsoleQueries : public ConsoleQueries {
 public:
  // refresh_lifetime_seconds: how long refresh tokens live (the last
  // sign-in is when the newest one was handed out); checked_at: when the
  // database passed its full check (at the start).
  SqliteConsoleQueries(const std::string& file, GroupCommitWriter& writer, std::int64_t refresh_lifetime_seconds,
                       std::int64_t checked_at);
  ~SqliteConsoleQueries() override;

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
  // Runs read on the reader connection (opened on first use); nullopt, logged, when it throws.
  template <class T, class F>
  std::optional<T> read(F&& read);
  // Queues one write of a single statement with text parameters.
  void write(const char* sql, std::vector<std::string> texts, Done done);

  std::string file_;
  GroupCommitWriter& writer_;
  std::int64_t refresh_lifetime_;
  std::int64_t checked_at_;
  std::mutex mutex_;
  std::unique_ptr<SqliteDb> reader_;
};

}  // namespace vorkan::server
