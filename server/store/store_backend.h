#pragma once
#include <chrono>
#include <functional>
#include <memory>

#include "server/ads/ad_counts.h"
#include "server/auth/accounts.h"
#include "server/auth/failure_limit.h"
#include "server/console/console_queries.h"
#include "server/store/data_folder.h"
#include "server/store/documents.h"
#include "server/store/events.h"
#include "server/tokens/id_token.h"

namespace vorkan::server {

struct ServerConfig;
class Metrics;
class WallClock;

// Where the server keeps its documents, accounts and events, and the key
// that signs its ID tokens: the SQLite database in the data folder, or a
// PostgreSQL database that several servers share. Nothing above this knows
// which one runs.
class StoreBackend {
 public:
  virtual ~StoreBackend() = default;
  virtual Documents& documents() = 0;
  virtual Accounts& accounts() = 0;
  virtual Events& events() = 0;
  // What the operator console reads and keeps beside the game's data.
  virtual ConsoleQueries& console() = 0;
  // The ID token key of this store's servers.
  virtual const IdTokenSigner& signer() const = 0;
  // A limit of failed sign-ins over the window, counted where every server
  // of the store sees it; scope names what it counts by.
  virtual std::unique_ptr<FailureLimit> failure_limit(const std::string& scope, unsigned limit,
                                                      std::chrono::seconds window) = 0;
  // The ad counts every server of the store adds to; null when each server
  // keeps its own only.
  virtual SharedAdCounts* shared_ad_counts() { return nullptr; }
  // This server's own folder (its address, the development issuer's key, the
  // public key for relays on this machine).
  virtual DataFolder& folder() = 0;
  // Runs the queued writes, then refuses new ones.
  virtual void stop() = 0;
};

// Opens the store that config names (--store, or --data for SQLite); throws
// std::runtime_error with a message for the operator when it cannot.
std::unique_ptr<StoreBackend> open_store_backend(const ServerConfig& config, const WallClock& clock, Metrics& metrics);

// The backends; open_store_backend picks one.
std::unique_ptr<StoreBackend> open_sqlite_backend(const ServerConfig& config, const WallClock& clock,
                                                  Metrics& metrics);
std::unique_ptr<StoreBackend> open_pg_backend(const ServerConfig& config, const WallClock& clock, Metrics& metrics);

}  // namespace vorkan::server

namespace vorkan::server {

struct CommitObserver;

// What the backends share: the writer's commits counted in the metrics, and
// the key from --signing-key-file when given, else the store's own.
CommitObserver commit_observer(Metrics& metrics);
IdTokenSigner signer_for(const ServerConfig& config, const std::function<IdTokenSigner()>& store_key);

}  // namespace vorkan::server
