/*
 * Turns the relay's command line into a RelayOptions, or into an exit code when the process should
 * end at once. Flags with plain values are bound straight to the result's fields, while addresses
 * and the rejoin window land in locals first and are converted once parsing has succeeded. Errors
 * of the parse are held back until stray words have been looked at, so the order of the steps
 * decides which message the user sees. Later failures, in the address texts, end with 2 as well.
 */
#include "apps/vorkan-relay/relay_options.h"

#include <optional>

#include <CLI/CLI.hpp>

#include "vorkan_version.h"

namespace vorkan::relay {

std::variant<RelayOptions, int> parse_relay_options(int argc, char** argv) {
  RelayOptions o;
  // A reference into `o`, so each flag bound through it writes directly into the options that are
  // returned, and the defaults shown in the help are those of RelayConfig.
  RelayConfig& c = o.relay;
  std::string listen = "127.0.0.1:47410";
  std::string http;
  CLI::App app{"vorkan-relay: the UDP room relay of online races"};
  app.set_version_flag("--version", vorkan::VersionLine("vorkan-relay"), "print the version and exit");
  app.add_option("--listen", listen, "HOST:PORT (IPv4) to listen on; port 0 picks a free port (printed as 'listening on HOST:PORT')")
      ->capture_default_str();
  app.add_option("--id-token-public-key", o.public_key_file,
                 "the account server's ID token public key file (id-token-public.key in its data folder)")
      ->required();
  app.add_option("--threads", c.threads, "threads, each serving its share of the ENet hosts on the port")
      ->capture_default_str();
  app.add_option("--max-clients", c.max_clients, "clients admitted at once; later ones are refused as server full")
      ->capture_default_str();
  app.add_option("--clients-per-host", c.clients_per_host,
                 "clients each ENet host (socket) is planned for; hosts = max clients / this, at least one per thread")
      ->capture_default_str();
  app.add_option("--app-id", c.app_ids, "app ids accepted in a hello (repeatable)")->capture_default_str();
  app.add_option("--token-issuer", c.token_issuer, "the issuer an ID token must name when it names one")
      ->capture_default_str();
  app.add_option("--peer-timeout-ms", c.peer_timeout_ms, "a silent peer counts as gone after this")->capture_default_str();
  app.add_option("--hello-timeout-ms", c.hello_timeout_ms, "a peer that sends no hello is dropped after this")
      ->capture_default_str();
  // The flag counts in seconds but the config in milliseconds. The division drops a remainder, so
  // a default of 1500 would be offered, and later stored, as 1 second.
  unsigned rejoin_window_seconds = c.rejoin_window_ms / 1000;
  app.add_option("--rejoin-window", rejoin_window_seconds,
                 "seconds a player whose link was lost keeps its seat and objects for a rejoin (0: it leaves at once)")
      ->check(CLI::Range(0u, 600u))
      ->capture_default_str();
  app.add_option("--pass-interval-us", c.pass_interval_us,
                 "shortest time between two passes of a thread's loop (batches datagrams under load)")
      ->capture_default_str();
  app.add_option("--reliable-rate", c.limits.reliable_per_second, "room operations and RPCs per second and peer")
      ->capture_default_str();
  app.add_option("--reliable-burst", c.limits.reliable_burst, "burst of room operations and RPCs")->capture_default_str();
  app.add_option("--unreliable-rate", c.limits.unreliable_per_second, "transform states and voice frames per second and peer")
      ->capture_default_str();
  app.add_option("--unreliable-burst", c.limits.unreliable_burst, "burst of transform states and voice frames")
      ->capture_default_str();
  app.add_option("--http", http, "HOST:PORT for GET /healthz, /metrics and /relay (port 0: a free port, printed as 'http on HOST:PORT')");
  app.add_option("--redis", o.redis,
                 "Redis (unix:/path/to/socket or HOST:PORT) of the relay directory: the relay registers its address "
                 "and load there with a heartbeat");
  std::string announce;
  app.add_option("--announce", announce,
                 "HOST:PORT that clients send to, registered in the directory (needed when --listen is a wildcard)");
  // A word that names no flag is told first, before any flag it may have
  // kept from being given (such as the required key file).
  app.allow_extras();
  // Keeps a copy beyond the catch block, because the words left over can be read only after
  // parsing has stopped.
  std::optional<CLI::ParseError> error;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    error = e;
  }
  // Replaces an earlier error, so even `--help` followed by a stray word ends with 2.
  if (!app.remaining().empty()) error = CLI::ExtrasError(app.remaining());
  // --help and --version end with 0; a command line it cannot use (the
  // message names the flag) with 2.
  if (error) return app.exit(*error) == 0 ? 0 : 2;
  auto address = server::parse_listen_option("--listen", listen);
  if (!address) return 2;
  c.host = address->host;
  c.port = address->port;
  if (!http.empty()) {
    o.http = server::parse_listen_option("--http", http);
    if (!o.http) return 2;
  }
  if (!announce.empty()) {
    o.announce = server::parse_listen_option("--announce", announce);
    if (!o.announce) return 2;
  }
  // Zero threads would serve no host, so 0 is raised to 1.
  if (c.threads == 0) c.threads = 1;
  // The range check caps the flag at 600, so at most 600000 is stored; 0 stays 0.
  c.rejoin_window_ms = rejoin_window_seconds * 1000;
  return o;
}

}  // namespace vorkan::relay
