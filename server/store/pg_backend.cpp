/*
 * Builds the store backend that keeps shared state in PostgreSQL. The constructor does the
 * start-up work in member order: it connects, prepares the schema, settles the signing key, then
 * opens the readers and the writer and hands them to the stores. Afterwards the class is a set of
 * accessors to those members, so the references it returns last as long as the backend does.
 * open_pg_backend() is the way in and turns a PgError from any start-up step into one start-up
 * message.
 */
#include "server/ads/pg_ad_counts.h"
#include "server/auth/pg_account_store.h"
#include "server/auth/pg_failure_limit.h"
#include "server/config/server_config.h"
#include "server/console/pg_console_queries.h"
#include "server/store/pg_document_store.h"
#include "server/store/pg_event_log.h"
#include "server/store/pg_pool.h"
#include "server/store/pg_schema.h"
#include "server/store/pg_writer.h"
#include "server/store/store_backend.h"

namespace vorkan::server {
namespace {

// The most reads asked for in one query.
constexpr std::size_t kMaxReadBatch = 256;

// The fixed id 1 makes the insert a race with one winner: if two servers offer keys together, the
// later insert conflicts and changes nothing.
constexpr PgStatement kOfferKey{"signing_key_offer",
                                "INSERT INTO signing_key(id, secret) VALUES(1, $1) ON CONFLICT (id) DO NOTHING"};
constexpr PgStatement kStoredKey{"signing_key_read", "SELECT secret FROM signing_key WHERE id = 1"};

// The key every server over the database signs with: the first server to
// start stores a fresh one, every other takes it.
IdTokenSigner shared_signer(PgConnection& db) {
  const IdTokenSigner fresh;
  db.run(kOfferKey, {PgParam::raw(fresh.secret_text())});
  // Read back even after a successful offer, so that winner and loser take the key by the same
  // path.
  PgResult stored = db.run(kStoredKey);
  std::optional<IdTokenSigner> signer;
  if (stored.rows() == 1) signer = IdTokenSigner::from_secret_text(stored.text(0, 0));
  if (!signer) throw PgError("the ID token key stored in the database is damaged");
  return *signer;
}

// A PostgreSQL database shared by several servers. This server's data folder
// keeps only what is its own: no database, no store marker.
class PgBackend : public StoreBackend {
 public:
  PgBackend(const ServerConfig& config, const WallClock& clock, Metrics& metrics)
      : folder_(config.data_dir),
        setup_(config.postgres_conninfo),
        schema_ready_((prepare_pg_schema(setup_), true)),
        signer_(signer_for(config,
                           [&] {
                             // Runs over setup_, so the signing_key table must exist by now; the
                             // public key is written out from the shared key, not from the fresh
                             // offer.
                             IdTokenSigner signer = shared_signer(setup_);
                             signer.write_public_key(config.data_dir);
                             return signer;
                           })),
        readers_(config.postgres_conninfo),
        batched_reads_(config.postgres_conninfo, kMaxReadBatch),
        writer_(config.postgres_conninfo, config.write_queue_limit, commit_observer(metrics),
                config.max_batch_writes),
        events_(writer_, clock),
        documents_(readers_, batched_reads_, writer_),
        accounts_(readers_, writer_, clock),
        ad_counts_(readers_, writer_),
        console_(setup_, readers_, writer_, static_cast<std::int64_t>(config.refresh_lifetime_days) * 86400) {}

  Documents& documents() override { return documents_; }
  Accounts& accounts() override { return accounts_; }
  Events& events() override { return events_; }
  ConsoleQueries& console() override { return console_; }
  const IdTokenSigner& signer() const override { return signer_; }
  std::unique_ptr<FailureLimit> failure_limit(const std::string& scope, unsigned limit,
                                              std::chrono::seconds window) override {
    return std::make_unique<PgFailureLimit>(readers_, scope, limit, window);
  }
  SharedAdCounts* shared_ad_counts() override { return &ad_counts_; }
  DataFolder& folder() override { return folder_; }
  void stop() override { writer_.stop(); }

 private:
  DataFolder folder_;
  PgConnection setup_;  // sets the schema up before anything else runs
  // Exists to give prepare_pg_schema() a place in the initialisation order, after setup_ and
  // before the members that use the tables. Members are initialised as declared here, whatever the
  // constructor's list says.
  bool schema_ready_;
  IdTokenSigner signer_;
  PgPool readers_;
  PgReadBatcher batched_reads_;
  // Declared before events_ and documents_, which keep references to it, and so destroyed after
  // them.
  PgWriter writer_;
  PgEventLog events_;
  PgDocumentStore documents_;
  PgAccountStore accounts_;
  PgAdCounts ad_counts_;
  PgConsoleQueries console_;
};

}  // namespace

std::unique_ptr<StoreBackend> open_pg_backend(const ServerConfig& config, const WallClock& clock, Metrics& metrics) {
  try {
    return std::make_unique<PgBackend>(config, clock, metrics);
  } catch (const PgError& e) {
    throw std::runtime_error(std::string("the PostgreSQL store cannot be used: ") + e.what());
  }
}

}  // namespace vorkan::server
