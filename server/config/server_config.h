#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "server/config/listen_address.h"

namespace vorkan::server {

// Every setting of the server, filled from the command line.
struct ServerConfig {
  ListenAddress listen{"127.0.0.1", 47400};
  // /metrics for the operator's scraper, apart from the public port.
  ListenAddress metrics_listen{"127.0.0.1", 0};
  std::string data_dir = "./vorkan-data";
  // A libpq connection string: documents and accounts live in that PostgreSQL
  // database, shared with every server over it; empty: SQLite in data_dir.
  std::string postgres_conninfo;
  std::string signing_key_file;          // the ID token key; empty: the store's own
  bool start_empty = false;             // start on an empty database although the folder held a store
  bool allow_damaged_database = false;  // start although the integrity check found damage
  bool discard_damaged_wal = false;     // start from the last good commit before a damaged WAL frame
  std::string admin_key_file;
  bool dev_google = false;
  std::string google_keys_file;
  std::string google_client_id;
  unsigned threads = 0;                 // 0: one per core
  std::size_t max_connections = 10000;
  std::size_t max_connections_per_address = 0;  // 0: a quarter of max_connections
  std::size_t max_body_bytes = 1024 * 1024;
  unsigned read_timeout_seconds = 30;
  unsigned write_timeout_seconds = 30;
  unsigned head_timeout_seconds = 5;
  unsigned shutdown_grace_seconds = 10;
  unsigned token_lifetime_seconds = 3600;
  unsigned refresh_lifetime_days = 30;
  unsigned signin_max_failures = 5;  // per (account, client address)
  unsigned signin_max_failures_per_account = 100;
  unsigned signin_max_failures_per_address = 50;
  unsigned signin_window_seconds = 900;
  unsigned hash_threads = 2;
  std::size_t cache_entries = 200000;
  std::size_t write_queue_limit = 100000;
  std::size_t max_batch_writes = 0;     // 0: commit everything queued together
  bool allow_time_override = false;
  double ads_fill = 1.0;                // share of ad requests filled
  unsigned ads_latency_ms = 0;          // delay of every ad request's answer
  double ads_fail_show = 0.0;           // share of fills that fail to show
  std::string ads_creatives_dir;        // house creatives; empty: the source tree's assets/ads
  std::optional<ListenAddress> relay;   // the room relay on its own thread, when set
  // The address GET /relay names instead of the relay's own (a proxy in front of it).
  std::optional<ListenAddress> relay_announce;
  unsigned relay_rejoin_window_seconds = 10;  // a lost link's seat is kept this long
  std::string redis;                    // the relay directory; empty: GET /relay names the embedded relay
  // The operator console's page and bundle, served under /console/ on the metrics address.
  std::string console_files_dir;
  unsigned console_idle_timeout_seconds = 900;  // an operator's session ends after this long unused
  bool console_behind_tls = false;              // reached through a TLS proxy: Secure cookie, https origin
};

// Outcome of reading the command line: a config, or an exit code with the
// text already printed (help, or a usage error).
using ConfigOrExit = std::variant<ServerConfig, int>;

// Reads the command line; prints help or errors itself.
ConfigOrExit parse_server_config(int argc, char** argv);

}  // namespace vorkan::server
