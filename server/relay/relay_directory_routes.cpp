#include "server/relay/relay_directory_routes.h"

#include <memory>
#include <mutex>

#include "server/http/router.h"
#include "server/log/log.h"
#include "server/relay/relay_registry.h"
#include "server/relay/relay_routes.h"

namespace vorkan::relay {

using server::Request;
using server::Response;

namespace {

constexpr const char* kDirectoryDown = "The relay directory cannot be reached. Try again later.";
constexpr const char* kNoRelay = "No relay is available. Try again later.";

// One connection to the directory, used by one request at a time (a client
// asks once per match).
struct Directory {
  explicit Directory(const std::string& address) : redis(address) {}
  std::mutex mutex;
  RedisConnection redis;
};

}  // namespace

void add_relay_directory_routes(server::Router& router, const std::string& redis_address) {
  auto directory = std::make_shared<Directory>(redis_address);
  router.add("GET", "/relay", [directory](Request& request) -> Response {
    std::optional<std::vector<RelayEntry>> relays;
    {
      std::lock_guard lock(directory->mutex);
      relays = live_relays(directory->redis);
      if (!relays) server::log_failure("relay_directory_failed", {{"error", directory->redis.problem()}});
    }
    if (!relays) return server::error_response(503, kDirectoryDown);
    const auto room = server::query_value(request.query, "room");
    const RelayEntry* chosen = room && !room->empty() ? relay_for_room(*relays, *room) : least_loaded_relay(*relays);
    if (!chosen) return server::error_response(503, kNoRelay);
    return server::json_response(relay_address_json(chosen->host, chosen->port));
  });
}

}  // namespace vorkan::relay
