#pragma once
// The HTTP side of a relay: GET /relay tells the game where the relay
// listens; /relay/metrics and /relay/healthz show its state.

#include <optional>
#include <string>

#include "server/config/listen_address.h"

namespace vorkan::server {
class Router;
}

namespace vorkan::relay {

class Relay;

// `health_paths`: also answer GET /healthz and /metrics (the relay's own
// process, which has no other routes). `announce`: the address GET /relay
// names instead of the relay's own.
void add_relay_routes(server::Router& router, Relay& relay, bool health_paths,
                      std::optional<server::ListenAddress> announce = std::nullopt);

// The JSON body of GET /relay: {"host":"127.0.0.1","port":40000}.
std::string relay_address_json(const std::string& host, unsigned port);

}  // namespace vorkan::relay
