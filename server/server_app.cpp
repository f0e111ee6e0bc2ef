#include "server/server_app.h"

#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "server/auth/account_store.h"
#include "server/auth/auth_handlers.h"
#include "server/auth/dev_google.h"
#include "server/auth/google_verifier.h"
#include "server/auth/password_hasher.h"
#include "server/auth/rate_limiter.h"
#include "server/http/http_server.h"
#include "server/http/log.h"
#include "server/http/router.h"
#include "server/metrics/analytics.h"
#include "server/metrics/metrics.h"
#include "server/store/data_folder.h"
#include "server/store/database_file.h"
#include "server/store/db_handlers.h"
#include "server/store/document_store.h"
#include "server/store/event_log.h"
#include "server/store/group_commit_writer.h"
#include "server/time/time_handler.h"
#include "server/time/zone_name.h"
#include "server/tokens/authenticator.h"
#include "server/tokens/id_token.h"

namespace vorkan::server {
namespace {

constexpr const char* kDevAudience = "vorkan-dev";

// Every endpoint as "METHOD label", for the metrics.
std::vector<std::string> endpoint_labels() {
  return {"GET /healthz",        "GET /metrics",       "POST /auth/signup",  "POST /auth/signin",
          "POST /auth/signin/google", "POST /auth/refresh", "GET /auth/me",  "POST /auth/signout",
          "POST /dev/google/token",   "GET /db/*",          "PUT /db/*",     "GET /api/Time/current/zone",
          "POST /analytics/event"};
}

}  // namespace

int run_server(const ServerConfig& config) {
  if (sodium_init() < 0) {
    std::cerr << "cannot initialise libsodium\n";
    return 1;
  }
  try {
    DataFolder folder(config.data_dir);
    std::string database = open_database_file(
        folder, DatabaseStartOptions{config.start_empty, config.allow_damaged_database});
    std::string admin_key = config.admin_key_file.empty() ? std::string() : read_admin_key_file(config.admin_key_file);
    Metrics metrics(endpoint_labels());
    GroupCommitWriter writer(database, config.write_queue_limit,
                             CommitObserver{[&metrics](std::size_t writes, double seconds) {
                                              metrics.record_commit(writes, seconds);
                                            },
                                            [&metrics] { metrics.record_commit_failure(); }},
                             config.max_batch_writes);
    EventLog events(database, writer);
    DocumentStore documents(database, writer, config.cache_entries);
    AccountStore accounts(database, writer);
    IdTokenSigner signer = IdTokenSigner::load_or_create(config.data_dir);
    folder.mark_store();
    Authenticator authenticator(signer, admin_key);
    std::string audience = config.google_client_id;
    if (audience.empty() && config.dev_google) audience = kDevAudience;
    GoogleVerifier google(audience);
    if (!config.google_keys_file.empty()) {
      std::ifstream in(config.google_keys_file, std::ios::binary);
      std::string jwks(std::istreambuf_iterator<char>(in), {});
      if (!google.add_jwks(jwks)) throw std::runtime_error("no usable RSA key in " + config.google_keys_file);
    }
    std::unique_ptr<DevGoogleIssuer> dev_google;
    if (config.dev_google) {
      dev_google = std::make_unique<DevGoogleIssuer>(config.data_dir, audience);
      dev_google->register_with(google);
    }
    PasswordHasher hasher(config.hash_threads);
    RateLimiter by_email(config.signin_max_failures_per_email, std::chrono::seconds(config.signin_window_seconds));
    RateLimiter by_address(config.signin_max_failures_per_address, std::chrono::seconds(config.signin_window_seconds));
    ZoneLibrary zones(config.zoneinfo_dir);

    Router router;
    add_observability_routes(router, metrics, events, authenticator);
    add_auth_routes(router, AuthDependencies{accounts, hasher, signer, authenticator, google, dev_google.get(), by_email,
                                             by_address, config.token_lifetime_seconds,
                                             static_cast<std::int64_t>(config.refresh_lifetime_days) * 86400});
    ForeignWriteLimits foreign;
    foreign.max_record_bytes = std::min(foreign.max_record_bytes, config.max_body_bytes);
    add_db_routes(router, documents, authenticator, foreign);
    add_time_routes(router, zones, config.allow_time_override);

    HttpServer http(config, router, metrics);
    std::uint16_t port = http.bind();
    const std::string address = format_listen_address(config.listen.host, port);
    folder.publish_address(address);
    std::cout << "listening on " << address << std::endl;
    http.run();
    // Let work in flight finish while the I/O loops still exist to take the replies.
    hasher.stop();
    writer.stop();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "vorkan-server: " << e.what() << "\n";
    log_failure("start_failed", {{"error", e.what()}});
    return 1;
  }
}

}  // namespace vorkan::server
