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
// durably and counts it by name in the metrics; GET /metrics and GET /healthz.
void add_observability_routes(Router& router, Metrics& metrics, Events& events, const Authenticator& authenticator);

}  // namespace vorkan::server
