#include "server/relay/relay_routes.h"

#include <nlohmann/json.hpp>

#include "server/http/router.h"
#include "server/relay/relay.h"

namespace vorkan::relay {

using server::Request;
using server::Response;

std::string relay_address_json(const std::string& host, unsigned port) {
  return nlohmann::json{{"host", host}, {"port", port}}.dump();
}

void add_relay_routes(server::Router& router, Relay& relay, bool health_paths,
                      std::optional<server::ListenAddress> announce) {
  auto metrics = [&relay](Request&) { return server::metrics_response(relay.metrics().render()); };
  auto health = [](Request&) { return server::health_response(); };
  router.add("GET", "/relay", [&relay, announce](Request&) -> Response {
    if (announce) return server::json_response(relay_address_json(announce->host, announce->port));
    return server::json_response(relay_address_json(relay.config().host, relay.port()));
  });
  router.add("GET", "/relay/metrics", metrics);
  router.add("GET", "/relay/healthz", health);
  if (health_paths) {
    router.add("GET", "/metrics", metrics);
    router.add("GET", "/healthz", health);
  }
}

}  // namespace vorkan::relay
