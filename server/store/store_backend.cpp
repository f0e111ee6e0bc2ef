/*
 * Picks the storage backend from the configuration and supplies what backends need to start: a
 * commit observer that feeds the metrics, and the token signer.
 */
#include "server/store/store_backend.h"

#include "server/config/server_config.h"
#include "server/store/group_commit_writer.h"
#include "server/metrics/metrics.h"

namespace vorkan::server {

std::unique_ptr<StoreBackend> open_store_backend(const ServerConfig& config, const WallClock& clock,
                                                 Metrics& metrics) {
  if (!config.postgres_conninfo.empty()) return open_pg_backend(config, clock, metrics);
  return open_sqlite_backend(config, clock, metrics);
}

CommitObserver commit_observer(Metrics& metrics) {
  // Both callbacks hold the metrics by reference, so the metrics must outlive whoever keeps the
  // observer.
  return CommitObserver{[&metrics](std::size_t writes, double seconds) { metrics.record_commit(writes, seconds); },
                        [&metrics] { metrics.record_commit_failure(); }};
}

IdTokenSigner signer_for(const ServerConfig& config, const std::function<IdTokenSigner()>& store_key) {
  // `store_key` is called only here, so a configured key file means the store's own key is neither
  // loaded nor created.
  if (config.signing_key_file.empty()) return store_key();
  IdTokenSigner signer = IdTokenSigner::load(config.signing_key_file);
  signer.write_public_key(config.data_dir);
  return signer;
}

}  // namespace vorkan::server
