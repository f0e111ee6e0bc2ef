// vorkan-relay: the UDP room relay of online races. See server/README.md.
#include <signal.h>
#include <sodium.h>

#include <iostream>

#include "server/config/listen_address.h"
#include "server/http/http_server.h"
#include "server/log/log.h"
#include "server/http/router.h"
#include "server/metrics/metrics.h"
#include "server/relay/relay.h"
#include "server/relay/relay_registry.h"
#include "apps/vorkan-relay/relay_options.h"
#include "server/relay/relay_routes.h"

namespace {

// Blocks SIGINT and SIGTERM (threads started later inherit the mask) and
// returns when one arrives.
void wait_for_stop_signal(const sigset_t& set) {
  int signal = 0;
  // sigwait takes a pending signal from the set, which the caller must have blocked; otherwise the
  // signal's default action would end the process before relay.stop() runs.
  sigwait(&set, &signal);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vorkan;
  auto parsed = relay::parse_relay_options(argc, argv);
  // The parser returns either options or an exit code; with a code there is nothing left to run.
  if (auto* exit_code = std::get_if<int>(&parsed)) return *exit_code;
  auto& options = std::get<relay::RelayOptions>(parsed);
  // A negative result is the only failure; 1 means that the library was already initialised.
  if (sodium_init() < 0) {
    std::cerr << "cannot initialise libsodium\n";
    return 1;
  }
  try {
    relay::TokenVerifier verifier(relay::TokenVerifier::read_public_key_file(options.public_key_file),
                                  options.relay.token_issuer, options.relay.app_ids);
    relay::Relay relay(options.relay, std::move(verifier));
    // Bound before it is announced or printed, so a port that cannot be had ends the start first.
    std::uint16_t port = relay.bind();
    // Declared after relay, so it is destroyed before the relay it was given.
    std::unique_ptr<relay::RelayHeartbeat> heartbeat;
    if (!options.redis.empty())
      heartbeat = relay::announce_relay(options.redis, options.announce ? options.announce->host : "",
                                        options.announce ? options.announce->port : 0, relay);
    std::cout << "listening on " << server::format_listen_address(options.relay.host, port) << std::endl;
    if (!options.http) {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGINT);
      sigaddset(&set, SIGTERM);
      // Must come before relay.start(), because threads inherit the mask of the thread that
      // creates them.
      pthread_sigmask(SIG_BLOCK, &set, nullptr);
      relay.start();
      wait_for_stop_signal(set);
      relay.stop();
      return 0;
    }
    relay.start();
    server::ServerConfig http_config;
    http_config.listen = *options.http;
    http_config.threads = 1;
    http_config.max_connections = 64;  // operators and scrapers only
    http_config.max_connections_per_address = 64;
    server::Metrics http_metrics;
    server::Router router;
    // The routes are added before the HTTP server is built on this router.
    relay::add_relay_routes(router, relay, true);
    server::HttpServer http(http_config, router, http_metrics);
    std::uint16_t http_port = http.bind();
    std::cout << "http on " << server::format_listen_address(http_config.listen.host, http_port) << std::endl;
    // Holds the main thread while the HTTP side is served; the relay is stopped once it returns.
    http.run();
    relay.stop();
    return 0;
  } catch (const std::exception& e) {
    // Also reached by a key file that cannot be read or a bind that throws.
    server::log_failure("start_failed", {{"error", e.what()}});
    return 1;
  }
}
