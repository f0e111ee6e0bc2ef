#pragma once
// The HTTP side of a relay: GET /relay tells the game where the relay
// listens; /relay/healthz says it runs and /relay/metrics shows its counts.

#include <optional>
#include <string>

#include "server/config/listen_address.h"

namespace vorkan::server {
class Router;
}

namespace vorkan::relay {

class Relay;

// GET /relay and /relay/healthz. `health_paths`: also answer GET /healthz,
// /metrics and /relay/metrics (the relay's own process, which has no other
// routes). `announce`: the address GET /relay names instead of the relay's own.
void add_relay_routes(server::Router& router, Relay& relay, bool health_paths,
                      std::optional<server::ListenAddress> announce = std::nullopt);

// GET /relay/metrics, for the router of the operator's address: the relay's
// counts are the operator's, like the server's own metrics.
void add_relay_metrics_route(server::Router& router, Relay& relay);

// The JSON body of GET /relay: {"host":"127.0.0.1","port":40000}.
std::string relay_address_json(const std::string& host, unsigned port);

}  // namespace vorkan::relay
