/*
 * Registers the routes for health checks, player events and the metrics text. A posted event
 * passes the identity check, then the checks of its JSON, and is handed to the store; the
 * coroutine resumes with the outcome, which picks the reply. The handlers hold references, so the
 * metrics, events and authenticator must outlive the router's use of them.
 */
#include "server/metrics/analytics.h"

#include <nlohmann/json.hpp>

#include "server/http/router.h"
#include "server/metrics/metrics.h"
#include "server/store/events.h"
#include "server/store/json_check.h"
#include "server/tokens/authenticator.h"

namespace vorkan::server {

// None of the accepted characters needs escaping, which lets Metrics::render() put a name between
// quotes as it is.
bool is_valid_event_name(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

namespace {

// The outcome of storing an event, awaited on the store's threads.
Task<Events::Outcome> recorded(Events& events, Events::Event event) {
  // The closure owns the event until the task is awaited, and is mutable so that it can move the
  // event on.
  return callback_result<Events::Outcome>(
      [&events, event = std::move(event)](auto done) mutable { events.record(std::move(event), done); });
}

Task<Response> post_event(const Request& request, Metrics& metrics, Events& events,
                          const Authenticator& authenticator) {
  // Identity comes before parsing, so a caller who is not a player gets 401 even with a broken
  // body.
  const Identity id = authenticator.identify(request.authorization);
  if (id.kind != Identity::Player) co_return error_response(401, kUnauthorized);
  auto body = parse_json(request.body);
  if (!body || !body->is_object()) co_return error_response(400, kBadJson);
  auto name = body->find("name");
  // The order matters: get<std::string>() throws on a value that is not a string, so is_string()
  // must come first.
  if (name == body->end() || !name->is_string() || !is_valid_event_name(name->get<std::string>()))
    co_return error_response(400, "The event name must be 1 to 40 letters, digits or '_'.");
  // Missing params are stored as "{}", but an explicit null is no object and gets 400.
  auto params = body->find("params");
  if (params != body->end() && !params->is_object())
    co_return error_response(400, "The event parameters must be an object.");
  Events::Event event{id.claims.uid, name->get<std::string>(), params == body->end() ? "{}" : params->dump()};
  // Copied now because the event is moved away before the count is made.
  const std::string counted = event.name;
  const Events::Outcome outcome = co_await recorded(events, std::move(event));
  switch (outcome) {
    case Events::Outcome::Stored:
      // Counted only once stored, so busy and failed attempts stay out of the metric.
      metrics.record_event(counted);
      co_return json_response("{}");
    case Events::Outcome::Busy: co_return error_response(503, "The server is busy. Try again later.");
    case Events::Outcome::Failed: break;
  }
  co_return error_response(500, kInternalError);
}

}  // namespace

void add_observability_routes(Router& router, Metrics& metrics, Events& events, const Authenticator& authenticator) {
  router.add("GET", "/healthz", [](const Request&) { return health_response(); });
  // This lambda returns a Task, so the router keeps it as a coroutine handler.
  router.add("POST", "/analytics/event", [&metrics, &events, &authenticator](Request& request) {
    return post_event(request, metrics, events, authenticator);
  });
}

void add_metrics_routes(Router& router, Metrics& metrics) {
  router.add("GET", "/healthz", [](const Request&) { return health_response(); });
  router.add("GET", "/metrics", [&metrics](const Request&) { return metrics_response(metrics.render()); });
}

}  // namespace vorkan::server
