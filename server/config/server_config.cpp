/*
 * Turns the command line into a ServerConfig, or into an exit code when the server should not
 * start. CLI11 writes most values straight into the config's fields, whose earlier contents serve
 * as the defaults. Addresses and the store are read as text first and converted after the parse,
 * where a malformed one gives exit code 2. Last of all, some zeros are replaced by values the
 * server can run with.
 */
#include "server/config/server_config.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <string_view>
#include <thread>

#include "platform/files/asset_folder.h"
#include "vorkan_version.h"

namespace vorkan::server {
namespace {

// Takes --store: sqlite:DIR or a postgresql:// (postgres://) URL.
bool apply_store_option(const std::string& store, ServerConfig& c) {
  constexpr std::string_view kSqlite = "sqlite:";
  // The size test refuses a bare "sqlite:", which would name no folder; "sqlite:games" sets the
  // data folder to "games".
  if (store.rfind(kSqlite, 0) == 0 && store.size() > kSqlite.size()) {
    c.data_dir = store.substr(kSqlite.size());
    return true;
  }
  // The URL is kept whole as the connection string, and data_dir stays as it is, since a server on
  // PostgreSQL still has a data folder of its own.
  if (store.rfind("postgresql://", 0) == 0 || store.rfind("postgres://", 0) == 0) {
    c.postgres_conninfo = store;
    return true;
  }
  std::cerr << "--store: expected sqlite:DIR or postgresql://..., got '" << store.substr(0, store.find(':')) << "...'\n";
  return false;
}

// The console's files: beside an installed server in share/vorkan/console
// (never the build's), else the build's own.
std::filesystem::path default_console_files() {
  // The empty fallback makes an empty result mean that there is no installed ads folder. When
  // there is one, the console is its sibling: share/vorkan/ads leads to share/vorkan/console.
  const std::filesystem::path installed_ads = files::AssetFolder("ads", {});
  if (!installed_ads.empty()) return installed_ads.parent_path() / "console";
  return VORKAN_CONSOLE_FILES_DIR;
}

}  // namespace

// The options keep references to c and to the local strings, so these must stay alive and in place
// until app.parse() has run. The result holds either an int, the exit code, or the finished
// config.
ConfigOrExit parse_server_config(int argc, char** argv) {
  ServerConfig c;
  // The loopback default means that other machines reach the server only when --listen names
  // another address.
  std::string listen = "127.0.0.1:47400";
  CLI::App app{"vorkan-server: document store, accounts, time service and analytics over HTTP"};
  app.set_version_flag("--version", vorkan::VersionLine("vorkan-server"), "print the version and exit");
  app.add_option("--listen", listen, "HOST:PORT to listen on; port 0 picks a free port (printed as 'listening on HOST:PORT')")
      ->capture_default_str();
  // With port 0 as the default, several servers on one machine do not compete for one metrics
  // port.
  std::string metrics_listen = "127.0.0.1:0";
  app.add_option("--metrics-listen", metrics_listen,
                 "HOST:PORT for GET /metrics and /healthz, apart from the public port (port 0: a free port, printed as "
                 "'metrics on HOST:PORT' after the 'listening on' line); keep it on loopback or a private network")
      ->capture_default_str();
  app.add_option("--data", c.data_dir, "data folder (SQLite database in WAL mode, token keys)")->capture_default_str();
  // Held apart from the config because one option sets either of two fields, depending on its
  // prefix.
  std::string store;
  app.add_option("--store", store,
                 "where documents and accounts live: sqlite:DIR (as --data DIR) or postgresql://... (a libpq "
                 "connection string; several servers may share the database, each with its own --data folder)");
  app.add_option("--signing-key-file", c.signing_key_file,
                 "file holding the ID token key (as the data folder's id-token-signing.key); without it the key is "
                 "the store's own");
  app.add_flag("--start-empty", c.start_empty,
               "start on a missing or empty database although the data folder held a store (its data is gone)");
  app.add_flag("--allow-damaged-database", c.allow_damaged_database,
               "start although the database fails its integrity check (damaged documents are refused)");
  app.add_flag("--discard-damaged-wal", c.discard_damaged_wal,
               "start from the last good commit before a damaged frame of the write-ahead log (the log is first "
               "copied beside it; the writes after the damage are lost)");
  app.add_option("--admin-key-file", c.admin_key_file,
                 "file holding the admin key; requests with 'Authorization: Admin <key>' may read and write anything");
  app.add_flag("--dev-google", c.dev_google,
               "enable POST /dev/google/token, which issues Google-style ID tokens from a local key (local play and tests)");
  app.add_option("--google-keys", c.google_keys_file, "JWKS file with the RSA keys that sign Google ID tokens");
  app.add_option("--google-client-id", c.google_client_id, "audience that Google ID tokens must carry");
  app.add_option("--threads", c.threads, "I/O threads (0: one per core)")->capture_default_str();
  app.add_option("--max-connections", c.max_connections,
                 "most concurrent connections; when all are taken, the connection that has waited longest for its "
                 "next request is closed to make room")
      ->capture_default_str();
  // A 0 is passed on unchanged, so code that reads this field meets the 0 and not the quarter.
  app.add_option("--max-connections-per-address", c.max_connections_per_address,
                 "most concurrent connections from one client address (IPv6: one /64); 0: a quarter of --max-connections")
      ->capture_default_str();
  app.add_option("--max-body-bytes", c.max_body_bytes, "largest request body; larger bodies get 413")->capture_default_str();
  app.add_option("--read-timeout", c.read_timeout_seconds, "seconds to read a request (also the keep-alive idle time)")
      ->capture_default_str();
  app.add_option("--write-timeout", c.write_timeout_seconds, "seconds to write a reply")->capture_default_str();
  app.add_option("--head-timeout", c.head_timeout_seconds,
                 "seconds for a request's line and headers, from a new connection or from the request's first byte")
      ->capture_default_str();
  app.add_option("--shutdown-grace", c.shutdown_grace_seconds,
                 "on SIGTERM or SIGINT, seconds to finish the requests in flight before exiting")
      ->capture_default_str();
  app.add_option("--token-lifetime", c.token_lifetime_seconds, "ID token lifetime in seconds")->capture_default_str();
  app.add_option("--refresh-lifetime-days", c.refresh_lifetime_days, "refresh token lifetime in days")->capture_default_str();
  app.add_option("--signin-max-failures", c.signin_max_failures,
                 "failed sign-ins to one account from one client address within the window before that address "
                 "may not sign in to it")
      ->capture_default_str();
  app.add_option("--signin-max-failures-per-account", c.signin_max_failures_per_account,
                 "failed sign-ins to one account from all addresses within the window before sign-in to it is refused")
      ->capture_default_str();
  app.add_option("--signin-max-failures-per-address", c.signin_max_failures_per_address,
                 "failed sign-ins per client address within the window before sign-in is refused")
      ->capture_default_str();
  app.add_option("--signin-window", c.signin_window_seconds, "seconds over which failed sign-ins are counted")
      ->capture_default_str();
  app.add_option("--hash-threads", c.hash_threads, "threads that hash passwords")->capture_default_str();
  app.add_option("--cache-entries", c.cache_entries, "documents kept in the memory cache")->capture_default_str();
  app.add_option("--write-queue-limit", c.write_queue_limit, "queued writes before new writes get 503")
      ->capture_default_str();
  app.add_option("--max-batch-writes", c.max_batch_writes,
                 "most writes committed in one transaction or made durable by one sync (0: no limit; 1: each write alone)")
      ->capture_default_str();
  app.add_flag("--allow-time-override", c.allow_time_override,
               "accept '&at=<unix seconds>' on the time service (tests only)");
  // An empty text stands for "not given" and leaves c.relay untouched below.
  std::string relay;
  app.add_option("--relay", relay,
                 "HOST:PORT (IPv4) for the UDP room relay, run on its own thread; GET /relay tells clients where it is");
  std::string relay_announce;
  app.add_option("--relay-announce", relay_announce,
                 "HOST:PORT that GET /relay names instead of the relay's own address (a UDP proxy in front of it)");
  // Range includes both ends and is checked during app.parse(): 600 passes, while 601 ends in
  // app.exit() with CLI11's own error code, not with 2.
  app.add_option("--relay-rejoin-window", c.relay_rejoin_window_seconds,
                 "seconds the relay keeps the seat and objects of a player whose link was lost (0: it leaves at once)")
      ->check(CLI::Range(0u, 600u))
      ->capture_default_str();
  // Kept as text, since a socket path is allowed here and would not parse as HOST:PORT.
  app.add_option("--redis", c.redis,
                 "Redis (unix:/path/to/socket or HOST:PORT) holding the directory of live relays: GET /relay "
                 "then names one of them, and the embedded relay registers there too");
  app.add_option("--ads-fill", c.ads_fill, "share of ad requests that get an ad (0 to 1)")
      ->check(CLI::Range(0.0, 1.0))
      ->capture_default_str();
  app.add_option("--ads-latency-ms", c.ads_latency_ms, "milliseconds before each ad request is answered")
      ->check(CLI::Range(0u, 60000u))
      ->capture_default_str();
  app.add_option("--ads-fail-show", c.ads_fail_show, "share of filled ads that fail to show (0 to 1)")
      ->check(CLI::Range(0.0, 1.0))
      ->capture_default_str();
  // The default must be in the field before capture_default_str() copies it for the help text. Set
  // after the parse, it would overwrite the folder given on the command line.
  c.ads_creatives_dir = files::AssetFolder("ads", VORKAN_ADS_CREATIVES_DIR).string();
  app.add_option("--ads-creatives", c.ads_creatives_dir, "folder of the house ad creatives and their catalog.json")
      ->capture_default_str();
  // Worked out before the option is added, for the same reason as the ads folder.
  c.console_files_dir = default_console_files().string();
  app.add_option("--console-files", c.console_files_dir,
                 "folder of the operator console's built page (index.html, assets/), served under /console/ on the "
                 "--metrics-listen address")
      ->capture_default_str();
  // The lower bound refuses a 0 outright, whereas a 0 for --head-timeout is raised to 1 further
  // down. The upper bound is one day.
  app.add_option("--console-idle-timeout", c.console_idle_timeout_seconds,
                 "seconds after which an unused operator console session ends")
      ->check(CLI::Range(1u, 86400u))
      ->capture_default_str();
  app.add_flag("--console-behind-tls", c.console_behind_tls,
               "the operator console is reached through a TLS proxy: its cookie is marked Secure and its origin is "
               "https://");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version arrive here as well, since CLI11 throws for them too; app.exit() prints
    // their text and gives 0, and for a real error prints the message and gives a nonzero code.
    return app.exit(e);
  }
  auto address = parse_listen_option("--listen", listen);
  // parse_listen_option has already printed the message, so only the exit code is left to return.
  if (!address) return 2;
  c.listen = *address;
  // Applied after the whole parse, so a sqlite: store wins over --data in whatever order they are
  // given: "--store sqlite:b --data a" uses folder b.
  if (!store.empty() && !apply_store_option(store, c)) return 2;
  auto metrics_address = parse_listen_option("--metrics-listen", metrics_listen);
  if (!metrics_address) return 2;
  c.metrics_listen = *metrics_address;
  if (!relay.empty()) {
    c.relay = parse_listen_option("--relay", relay);
    if (!c.relay) return 2;
  }
  // Checked whether or not --relay is given, so a malformed announce address stops the start even
  // without an embedded relay.
  if (!relay_announce.empty()) {
    c.relay_announce = parse_listen_option("--relay-announce", relay_announce);
    if (!c.relay_announce) return 2;
  }
  // hardware_concurrency() may return 0 when the count is unknown, hence the floor: 8 cores give 8
  // threads, an unknown count gives 1.
  if (c.threads == 0) c.threads = std::max(1u, std::thread::hardware_concurrency());
  // A pool without threads would never run a queued hash, and sign-ins waiting for one would get
  // no answer.
  if (c.hash_threads == 0) c.hash_threads = 1;
  // A limit of 0 would leave no room for even one connection.
  if (c.max_connections == 0) c.max_connections = 1;
  // A 0 therefore means one second here, not "no limit".
  if (c.head_timeout_seconds == 0) c.head_timeout_seconds = 1;
  return c;
}

}  // namespace vorkan::server
