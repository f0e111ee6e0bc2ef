// The live part of the console API: health and ads over the last hour, and
// the rooms of the relays.
#include "server/console/console_queries.h"
#include "server/console/console_route_kit.h"
#include "server/console/service_history.h"

namespace vorkan::server {
namespace {

// The ad service is the only network the server sees: the house ads.
constexpr std::string_view kAdNetwork = "vorkan";

// Null keeps an unknown figure apart from a real 0.
ConsoleJson optional_number(const std::optional<std::int64_t>& value) {
  return value ? ConsoleJson(*value) : ConsoleJson(nullptr);
}

Response health(const ConsoleDependencies& deps) {
  // When the store's state cannot be read a default one takes its place, so the health series is
  // still answered.
  const auto state = deps.queries.store_state().value_or(StoreState{});
  // The history hands over JSON as text. Parsing it nests it in the reply as a value instead of a
  // quoted string; malformed text would throw here.
  ConsoleJson reply = {{"series", ConsoleJson::parse(deps.history.health_series())},
                       {"store_bytes", optional_number(state.store_bytes)},
                       {"wal_bytes", optional_number(state.wal_bytes)},
                       {"last_check", optional_number(state.last_check)}};
  return json_response(reply.dump());
}

Response ads(const ConsoleDependencies& deps) {
  // Unlike health, this gives up when the counts cannot be read: zeros would look like a true
  // count.
  const auto table = deps.ad_counts();
  if (!table) return error_response(500, kInternalError);
  ConsoleJson units = ConsoleJson::array();
  // The table is keyed by the pair of unit and format, so a unit used in two formats gives two
  // entries.
  for (const auto& [key, row] : *table) {
    // The enum's value is the index into the row's counts, so the order of AdCount and the layout
    // of counts must change together.
    auto count = [&row](AdCount kind) { return row.counts[static_cast<std::size_t>(kind)]; };
    units.push_back({{"unit", key.first},
                     {"format", key.second},
                     {"network", kAdNetwork},
                     {"requests", count(AdCount::Request)},
                     {"fills", count(AdCount::Fill)},
                     {"impressions", count(AdCount::Impression)},
                     {"clicks", count(AdCount::Click)},
                     {"rewards", count(AdCount::Reward)}});
  }
  ConsoleJson reply = {{"units", std::move(units)}, {"series", ConsoleJson::parse(deps.history.fill_series())}};
  return json_response(reply.dump());
}

// There is no error reply here: when no room is live the list is an empty array.
Response rooms(const ConsoleDependencies& deps) {
  ConsoleJson list = ConsoleJson::array();
  for (const auto& room : deps.rooms())
    list.push_back({{"name", room.name}, {"players", room.players}, {"age_s", room.age_s}, {"relay", room.relay}});
  return json_response(ConsoleJson{{"rooms", std::move(list)}}.dump());
}

}  // namespace

// These handlers ignore both the request and the caller's name: they take no parameters and change
// nothing, so no audit entry is made.
void add_console_live_routes(Router& router, const ConsoleDeps& deps) {
  add_console_api(router, deps, "GET", "/console/api/health",
                  [deps](Request&, const std::string&) -> Task<Response> { co_return health(*deps); });
  add_console_api(router, deps, "GET", "/console/api/ads",
                  [deps](Request&, const std::string&) -> Task<Response> { co_return ads(*deps); });
  add_console_api(router, deps, "GET", "/console/api/rooms",
                  [deps](Request&, const std::string&) -> Task<Response> { co_return rooms(*deps); });
}

}  // namespace vorkan::server
