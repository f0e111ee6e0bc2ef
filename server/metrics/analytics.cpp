#include "server/metrics/analytics.h"

#include <nlohmann/json.hpp>

#include "server/http/router.h"
#include "server/metrics/metrics.h"
#include "server/store/event_log.h"
#include "server/store/json_check.h"
#include "server/tokens/authenticator.h"

namespace vorkan::server {

bool is_valid_event_name(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

void add_observability_routes(Router& router, Metrics& metrics, EventLog& events, const Authenticator& authenticator) {
  router.add("GET", "/healthz", [](const Request&) { return json_response(R"({"status":"ok"})"); });
  router.add("GET", "/metrics", [&metrics](const Request&) {
    Response r = json_response(metrics.render());
    r.content_type = "text/plain; version=0.0.4; charset=utf-8";
    return r;
  });
  router.add("POST", "/analytics/event", [&metrics, &events, &authenticator](const Request& request) -> Outcome {
    Identity id = authenticator.identify(request.authorization);
    if (id.kind != Identity::Player) return error_response(401, kUnauthorized);
    auto body = parse_json(request.body);
    if (!body || !body->is_object()) return error_response(400, kBadJson);
    auto name = body->find("name");
    if (name == body->end() || !name->is_string() || !is_valid_event_name(name->get<std::string>()))
      return error_response(400, "The event name must be 1 to 40 letters, digits or '_'.");
    auto params = body->find("params");
    if (params != body->end() && !params->is_object())
      return error_response(400, "The event parameters must be an object.");
    EventLog::Event event{id.claims.uid, name->get<std::string>(), params == body->end() ? "{}" : params->dump()};
    return Deferred([&metrics, &events, event = std::move(event)](Reply reply) mutable {
      std::string counted = event.name;
      events.record(std::move(event), [&metrics, counted = std::move(counted), reply](EventLog::Outcome outcome) {
        switch (outcome) {
          case EventLog::Outcome::Stored:
            metrics.record_event(counted);
            return reply(json_response("{}"));
          case EventLog::Outcome::Busy: return reply(error_response(503, "The server is busy. Try again later."));
          case EventLog::Outcome::Failed: break;
        }
        reply(error_response(500, kInternalError));
      });
    });
  });
}

}  // namespace vorkan::server
