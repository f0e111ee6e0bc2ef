#pragma once
#include <string>
#include <string_view>

namespace vorkan::server {

class Router;
class Metrics;
class GroupCommitWriter;
class Authenticator;
class WallClock;

// True for event names of 1 to 40 letters, digits and '_'.
bool is_valid_event_name(std::string_view name);

// Creates the events table when missing.
void create_analytics_table(const std::string& database_file);

// Adds POST /analytics/event: stores {"name","params"} of a signed-in player
// durably, stamped by the clock, and counts it by name in the metrics;
// GET /metrics and GET /healthz.
void add_observability_routes(Router& router, Metrics& metrics, GroupCommitWriter& writer,
                              const Authenticator& authenticator, const WallClock& clock);

}  // namespace vorkan::server
