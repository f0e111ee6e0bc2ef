/*
 * Adds a relay's HTTP routes to a router and builds the JSON that tells a client where to connect.
 * The handlers hold a reference to the relay, so it must outlive the router.
 */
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

namespace {
// The relay's counts in the Prometheus text form.
auto metrics_of(Relay& relay) {
  // Rendered anew for each request, so the counts are those of the moment of the scrape.
  return [&relay](Request&) { return server::metrics_response(relay.metrics().render()); };
}
}  // namespace

void add_relay_routes(server::Router& router, Relay& relay, bool health_paths,
                      std::optional<server::ListenAddress> announce) {
  auto health = [](Request&) { return server::health_response(); };
  router.add("GET", "/relay", [&relay, announce](Request&) -> Response {
    if (announce) return server::json_response(relay_address_json(announce->host, announce->port));
    // Uses port() and not the configured port, which may be 0. It is read at each request, so the
    // route may be added before the relay is bound.
    return server::json_response(relay_address_json(relay.config().host, relay.port()));
  });
  router.add("GET", "/relay/healthz", health);
  if (health_paths) {
    add_relay_metrics_route(router, relay);
    router.add("GET", "/metrics", metrics_of(relay));
    router.add("GET", "/healthz", health);
  }
}

void add_relay_metrics_route(server::Router& router, Relay& relay) {
  router.add("GET", "/relay/metrics", metrics_of(relay));
}

}  // namespace vorkan::relay
