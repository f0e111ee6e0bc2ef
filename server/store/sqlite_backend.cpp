/*
 * Serves documents, accounts, events and console queries from one SQLite database. Opening the
 * database file in the data folder gives the string that the writer and the four stores are built
 * with, and that one writer is handed to all four, so they share it. The accessors lend references
 * to members, which end with the backend.
 */
#include <optional>

#include "server/auth/account_store.h"
#include "server/auth/rate_limiter.h"
#include "server/config/server_config.h"
#include "server/console/sqlite_console_queries.h"
#include "server/store/database_file.h"
#include "server/store/document_store.h"
#include "server/store/event_log.h"
#include "server/store/group_commit_writer.h"
#include "server/store/store_backend.h"

namespace vorkan::server {
namespace {

// How the start checks the database: the tables whose rows carry checksums
// (accounts, refresh tokens, documents) are checked row by row.
DatabaseStartOptions StartOptions(const ServerConfig& config) {
  std::vector<ChecksummedTable> checksummed = AccountStore::checksummed_tables();
  checksummed.push_back(DocumentStore::checksummed_table());
  return DatabaseStartOptions{config.start_empty, config.allow_damaged_database, config.discard_damaged_wal,
                              std::move(checksummed)};
}

// The SQLite database in the data folder, held by this one server.
class SqliteBackend : public StoreBackend {
 public:
  // The day count is widened to 64 bits before it is multiplied, so the lifetime in seconds is
  // computed in 64 bits: 30 days give 2592000.
  SqliteBackend(const ServerConfig& config, const WallClock& clock, Metrics& metrics)
      : folder_(config.data_dir),
        database_(open_database_file(folder_, StartOptions(config))),
        writer_(database_, config.write_queue_limit, commit_observer(metrics), config.max_batch_writes),
        events_(database_, writer_, clock),
        documents_(database_, writer_, config.cache_entries),
        accounts_(database_, writer_, clock),
        console_(database_, writer_, static_cast<std::int64_t>(config.refresh_lifetime_days) * 86400,
                 clock.now_seconds()),
        signer_(signer_for(config, [&] { return IdTokenSigner::load_or_create(config.data_dir); })) {
    // Reached only once every member is built: a start that throws earlier never makes this call.
    folder_.mark_store();
  }

  Documents& documents() override { return documents_; }
  Accounts& accounts() override { return accounts_; }
  Events& events() override { return events_; }
  ConsoleQueries& console() override { return console_; }
  const IdTokenSigner& signer() const override { return signer_; }
  // The string is ignored and each call builds a new limiter, so two calls with the same string
  // return separate objects.
  std::unique_ptr<FailureLimit> failure_limit(const std::string&, unsigned limit,
                                              std::chrono::seconds window) override {
    return std::make_unique<RateLimiter>(limit, window);
  }
  DataFolder& folder() override { return folder_; }
  void stop() override { writer_.stop(); }

 private:
  // Members are built in this order and destroyed in reverse: the folder comes before the database
  // opened in it, and the writer outlives the stores that were given it.
  DataFolder folder_;
  std::string database_;
  GroupCommitWriter writer_;
  EventLog events_;
  DocumentStore documents_;
  AccountStore accounts_;
  SqliteConsoleQueries console_;  // its name index is on the documents table: set up after it
  IdTokenSigner signer_;
};

}  // namespace

std::unique_ptr<StoreBackend> open_sqlite_backend(const ServerConfig& config, const WallClock& clock,
                                                  Metrics& metrics) {
  return std::make_unique<SqliteBackend>(config, clock, metrics);
}

}  // namespace vorkan::server
