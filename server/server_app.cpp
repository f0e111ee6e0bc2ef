/*
 * Builds and runs the whole server process: it opens the store, then wires accounts, documents,
 * ads, time and the optional room relay into one router for the public port, and metrics and the
 * operator console into a second. The parts are locals of one function and reach the routes by
 * reference, so the order of declaration is also the order of lifetimes. Both ports are bound
 * before either serves a request. The public server then runs on the calling thread and the
 * operator's on a thread of its own, and once the public one returns the rest is stopped step by
 * step.
 */
#include "server/server_app.h"

#include <sodium.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include "server/ads/ad_handlers.h"
#include "server/auth/auth_handlers.h"
#include "server/auth/dev_google.h"
#include "server/auth/google_verifier.h"
#include "server/auth/password_hasher.h"
#include "server/clock/wall_clock.h"
#include "server/console/console_api.h"
#include "server/console/console_files.h"
#include "server/console/console_http.h"
#include "server/console/console_sessions.h"
#include "server/console/service_history.h"
#include "server/http/http_server.h"
#include "server/log/log.h"
#include "server/http/router.h"
#include "server/metrics/analytics.h"
#include "server/metrics/metrics.h"
#include "server/relay/relay.h"
#include "server/relay/relay_directory_routes.h"
#include "server/relay/redis_connection.h"
#include "server/relay/relay_registry.h"
#include "server/relay/relay_routes.h"
#include "server/store/db_handlers.h"
#include "server/store/store_backend.h"
#include "server/time/time_handler.h"
#include "server/time/zone_name.h"
#include "server/tokens/authenticator.h"
#include "server/tokens/id_token.h"

namespace vorkan::server {
namespace {

// Stands in for the Google client id when none is configured and the development issuer is on; a
// configured id takes precedence.
constexpr const char* kDevAudience = "vorkan-dev";

// The room relay on its own thread, checking ID tokens with this server's public key.
std::unique_ptr<relay::Relay> start_relay(const ServerConfig& server_config, const IdTokenSigner& signer) {
  // The relay settings must be present, since they are dereferenced unchecked; run_server tests
  // them before calling.
  relay::RelayConfig config;
  config.host = server_config.relay->host;
  config.port = server_config.relay->port;
  // Seconds to milliseconds: a setting of 10 becomes 10000, the room directory's own default.
  config.rejoin_window_ms = server_config.relay_rejoin_window_seconds * 1000;
  // Issuer and app ids are RelayConfig's defaults, as nothing above sets them. Decoding throws
  // when the key is not 32 bytes, which ends the start before a port is bound.
  relay::TokenVerifier verifier(relay::TokenVerifier::decode_public_key(signer.public_key_base64url()),
                                config.token_issuer, config.app_ids);
  auto room_relay = std::make_unique<relay::Relay>(config, std::move(verifier));
  std::uint16_t port = room_relay->bind();
  room_relay->start();
  std::cout << "relay on " << format_listen_address(config.host, port) << std::endl;
  return room_relay;
}

// The counts a health sample reads: the requests of the public port and this server's ad requests and fills.
ServiceHistory::Readings service_readings(const Metrics& metrics, const AdCounts& ads) {
  // The braces fill the first member with the request totals; the ad fields are then summed over
  // the table's rows, so rows of 5 requests with 3 fills and 2 with 1 add 7 and 4.
  ServiceHistory::Readings readings{metrics.totals()};
  for (const auto& [key, row] : ads.table()) {
    readings.ad_requests += row.counts[static_cast<std::size_t>(AdCount::Request)];
    readings.ad_fills += row.counts[static_cast<std::size_t>(AdCount::Fill)];
  }
  return readings;
}

// The rooms of every relay the server knows: those of the Redis directory
// when there is one, else those of the relay run inside the server.
std::vector<ConsoleRoom> relay_rooms(const relay::Relay* room_relay, relay::RedisConnection* directory) {
  std::vector<ConsoleRoom> rooms;
  // The directory wins even when a relay also runs in this process, so that relay's rooms are then
  // listed only if the directory has them.
  if (directory) {
    // A directory that gives no answer counts as one without relays, so the console shows an empty
    // list instead of an error. The loop owns the vector that value_or returns, which is why the
    // names can be moved out.
    for (auto& entry : relay::live_relays(*directory).value_or(std::vector<relay::RelayEntry>{}))
      for (auto& room : entry.room_list)
        rooms.push_back({std::move(room.name), room.players, room.age_s, entry.address()});
  } else if (room_relay) {
    const std::string address = format_listen_address(room_relay->config().host, room_relay->port());
    for (auto& room : room_relay->rooms()) rooms.push_back({std::move(room.name), room.players, room.age_s, address});
  }
  return rooms;
}

// Lowers the calling thread's priority (nice 10): the operator's scrapes and
// console pages then never take a core from the game's requests.
void yield_to_the_game() {
  // On Linux PRIO_PROCESS with a thread id changes that one thread, so this has to be called from
  // the thread meant to yield. A failure is logged and the thread carries on at its old priority.
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10) != 0)
    log_failure("operator_priority_unchanged", {{"error", std::strerror(errno)}});
}

// The listener of the operator's metrics and console: one thread, a few connections.
ServerConfig operator_config(const ListenAddress& listen) {
  // Settings not named here keep ServerConfig's defaults; the public listener's limits do not
  // carry over. With both caps at 64, a single address may use all the connections.
  ServerConfig config;
  config.listen = listen;
  config.threads = 1;
  config.max_connections = 64;
  config.max_connections_per_address = 64;
  return config;
}

}  // namespace

// Blocks until the public server stops. Returns 0 after an orderly stop, and 1 when libsodium
// cannot start or a standard exception reaches the handler at the end.
int run_server(const ServerConfig& config, GameCatalog catalog) {
  // sodium_init returns 1 when the library was already initialised, so only a negative result is a
  // failure.
  if (sodium_init() < 0) {
    std::cerr << "cannot initialise libsodium\n";
    return 1;
  }
  try {
    std::string admin_key = config.admin_key_file.empty() ? std::string() : read_admin_key_file(config.admin_key_file);
    const WallClock clock;
    Metrics metrics;
    // The references taken below belong to the store, so it is declared ahead of the objects that
    // receive them and destroyed after them.
    std::unique_ptr<StoreBackend> store = open_store_backend(config, clock, metrics);
    Events& events = store->events();
    Documents& documents = store->documents();
    Accounts& accounts = store->accounts();
    const IdTokenSigner& signer = store->signer();
    DataFolder& folder = store->folder();
    Authenticator authenticator(signer, admin_key, clock);
    std::string audience = config.google_client_id;
    if (audience.empty() && config.dev_google) audience = kDevAudience;
    GoogleVerifier google(audience);
    // These keys are added to the verifier at start; a file that yields no usable key stops the
    // start.
    if (!config.google_keys_file.empty()) {
      std::ifstream in(config.google_keys_file, std::ios::binary);
      std::string jwks(std::istreambuf_iterator<char>(in), {});
      if (!google.add_jwks(jwks)) throw std::runtime_error("no usable RSA key in " + config.google_keys_file);
    }
    std::unique_ptr<DevGoogleIssuer> dev_google;
    if (config.dev_google) {
      // The issuer gets the same audience as the verifier it registers with, so the two must not
      // be set apart.
      dev_google = std::make_unique<DevGoogleIssuer>(config.data_dir, audience);
      dev_google->register_with(google);
    }
    PasswordHasher hasher(config.hash_threads);
    const std::chrono::seconds signin_window(config.signin_window_seconds);
    // Three separate failure counts over one window, each with its own threshold. The console
    // routes further down receive the first two as well.
    auto by_account_and_address = store->failure_limit("account-address", config.signin_max_failures, signin_window);
    auto by_account = store->failure_limit("account", config.signin_max_failures_per_account, signin_window);
    auto by_address = store->failure_limit("address", config.signin_max_failures_per_address, signin_window);
    ZoneLibrary zones;

    std::unique_ptr<relay::Relay> room_relay;
    if (config.relay) room_relay = start_relay(config, signer);

    Router router;
    // Declared after the relay it is given, so it is destroyed first.
    std::unique_ptr<relay::RelayHeartbeat> heartbeat;
    // With Redis the directory routes are added even if no relay runs here; without it, routes
    // exist only for this process's own relay.
    if (!config.redis.empty()) {
      relay::add_relay_directory_routes(router, config.redis);
      if (room_relay)  // under the announced address when one is given
        heartbeat = relay::announce_relay(config.redis, config.relay_announce ? config.relay_announce->host : "",
                                          config.relay_announce ? config.relay_announce->port : 0u, *room_relay);
    } else if (room_relay) {
      relay::add_relay_routes(router, *room_relay, false, config.relay_announce);
    }
    add_observability_routes(router, metrics, events, authenticator);
    ConsoleQueries& console = store->console();
    // The cast comes before the multiplication so that the product is computed in 64 bits: 25000
    // days is 2160000000 seconds, past the range of a signed 32-bit integer.
    add_auth_routes(router, AuthDependencies{accounts, hasher, signer, authenticator, google, dev_google.get(),
                                             *by_account_and_address, *by_account, *by_address, console, clock,
                                             config.token_lifetime_seconds,
                                             static_cast<std::int64_t>(config.refresh_lifetime_days) * 86400});
    ForeignWriteLimits foreign;
    // The record limit is lowered to the body limit when it is larger: 100000 against a body limit
    // of 65536 gives 65536, while 50000 stays.
    foreign.max_record_bytes = std::min(foreign.max_record_bytes, config.max_body_bytes);
    add_db_routes(router, documents, authenticator, foreign);
    add_time_routes(router, zones, clock, config.allow_time_override);
    std::vector<std::string> creative_problems;
    AdService ads({config.ads_fill, config.ads_latency_ms, config.ads_fail_show, config.ads_creatives_dir},
                  AdCatalog::load(config.ads_creatives_dir, &creative_problems));
    // Problems with creatives are logged one by one and do not stop the start.
    for (const auto& problem : creative_problems) log_failure("ad_creative_skipped", {{"reason", problem}});
    ads.counts().share_with(store->shared_ad_counts());
    // The section holds a reference to the ads, which are destroyed before the metrics, so nothing
    // may render it once this function unwinds.
    metrics.add_section([&ads] { return ads.counts().render_metrics(); });
    add_ad_routes(router, ads, authenticator);

    Router metrics_router;
    add_metrics_routes(metrics_router, metrics);
    if (room_relay) relay::add_relay_metrics_route(metrics_router, *room_relay);
    const ServerConfig metrics_config = operator_config(config.metrics_listen);
    // The operator sign-in uses the players' thresholds and window but counts under names of its
    // own.
    auto operators_by_name_and_address =
        store->failure_limit("console-operator-address", config.signin_max_failures, signin_window);
    auto operators_by_address =
        store->failure_limit("console-address", config.signin_max_failures_per_address, signin_window);
    ConsoleSessions console_sessions{std::chrono::seconds(config.console_idle_timeout_seconds)};
    ConsoleOrigins console_origins(metrics_config.listen.host, config.console_behind_tls);
    const ConsoleFiles console_files(config.console_files_dir);
    // The console's own connection to the directory, null without Redis; relay_rooms then falls
    // back to the local relay.
    std::unique_ptr<relay::RedisConnection> directory;
    if (!config.redis.empty()) directory = std::make_unique<relay::RedisConnection>(config.redis);
    std::mutex directory_mutex;
    ServiceHistory history([&metrics, &ads] { return service_readings(metrics, ads.counts()); },
                           [&clock] { return clock.now_seconds(); });
    add_console_routes(
        metrics_router,
        ConsoleDependencies{
            console, documents, hasher, authenticator, console_sessions, console_origins, console_files,
            *operators_by_name_and_address, *operators_by_address, *by_account, *by_account_and_address,
            [&accounts](const std::string& uid, std::function<void(bool)> done) { accounts.revoke_all(uid, done); },
            history,
            [&ads]() -> std::optional<AdCountTable> {
              // Shared counts are preferred when the store provides them. The health history reads
              // this server's table instead, so the two can differ.
              if (SharedAdCounts* shared = ads.counts().shared()) return shared->totals();
              return ads.counts().table();
            },
            [&room_relay, &directory, &directory_mutex] {
              std::lock_guard lock(directory_mutex);  // one connection, asked by one request at a time
              return relay_rooms(room_relay.get(), directory.get());
            },
            std::move(catalog), clock,
            config.console_behind_tls});
    Metrics scrapes;  // the metrics port's own requests, not shown
    HttpServer metrics_http(metrics_config, metrics_router, scrapes);

    HttpServer http(config, router, metrics);
    std::uint16_t port = http.bind();
    const std::uint16_t metrics_port = metrics_http.bind();
    // The port is known only after bind, and has to be set before the operator thread starts
    // answering requests.
    console_origins.set_port(metrics_port);
    const std::string address = format_listen_address(config.listen.host, port);
    const std::string operator_address = format_listen_address(metrics_config.listen.host, metrics_port);
    folder.publish_address(address);
    std::cout << "listening on " << address << "\nmetrics on " << operator_address
              << "\noperator console on http://" << operator_address << "/console/" << std::endl;
    history.start();
    std::thread metrics_thread([&metrics_http] {
      yield_to_the_game();
      metrics_http.run();
    });
    http.run();
    // Stopping comes before the join, which waits for that server's run to return. The history is
    // stopped after it, while the metrics and ads it samples still exist.
    metrics_http.stop();
    metrics_thread.join();
    history.stop();
    // Let work in flight finish while the I/O loops still exist to take the replies.
    hasher.stop();
    store->stop();
    ads.delay().stop();
    return 0;
  } catch (const std::exception& e) {
    // After a throw during setup, the locals of the try block are already destroyed here, in
    // reverse order, so the message is all that is left to report.
    std::cerr << "vorkan-server: " << e.what() << "\n";
    log_failure("start_failed", {{"error", e.what()}});
    return 1;
  }
}

}  // namespace vorkan::server
