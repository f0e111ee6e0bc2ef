#pragma once
#include <string_view>

namespace vorkan::server {

class Router;
class Metrics;
class Events;
class Authenticator;

// True for event names of 1 to 40 letters, digits and '_'.
bool is_valid_event_name(std::string_view name);

// Adds POST /analytics/event: stores {"name","params"} of a signed-in player
// durably and counts it by name in the metrics; GET /healthz.
void add_observability_routes(Router& router, Metrics& metrics, Events& events, const Authenticator& authenticator);

// Adds GET /metrics and GET /healthz, for the operator's own listen address.
void add_metrics_routes(Router& router, Metrics& metrics);

}  // namespace vorkan::server
