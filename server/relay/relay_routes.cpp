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

void add_relay_routes(server::Router& router, Relay& relay, bool health_paths) {
  auto metrics = [&relay](Request&) -> Response {
    Response r = server::json_response(relay.metrics().render());
    r.content_type = "text/plain; version=0.0.4; charset=utf-8";
    return r;
  };
  auto health = [](Request&) -> Response { return server::json_response(R"({"status":"ok"})"); };
  router.add("GET", "/relay", [&relay](Request&) -> Response {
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
