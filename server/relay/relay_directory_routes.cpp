#include "server/relay/relay_directory_routes.h"

#include <chrono>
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

using Clock = std::chrono::steady_clock;

constexpr const char* kDirectoryDown = "The relay directory cannot be reached. Try again later.";
constexpr const char* kNoRelay = "No relay is available. Try again later.";
// A directory read this recently answers requests without asking Redis again.
constexpr auto kFresh = std::chrono::milliseconds(250);
// A read older than this is not used: the directory is then unknown.
constexpr auto kStale = std::chrono::seconds(2);

// The live relays as last read from Redis. One request at a time reads Redis
// again when the last read is no longer fresh; requests meanwhile take the
// last read while it is not stale, so a slow or unreachable Redis holds at
// most one I/O thread at a time, for at most its command timeout.
class Directory {
 public:
  explicit Directory(const std::string& address) : redis_(address) {}

  // The live relays; nullopt when the directory is unknown.
  std::optional<std::vector<RelayEntry>> relays() {
    std::unique_lock lock(mutex_);
    const auto now = Clock::now();
    if (read_at_ && now - *read_at_ < kFresh) return last_;
    if (reading_) {
      if (read_at_ && now - *read_at_ < kStale) return last_;
      return std::nullopt;
    }
    reading_ = true;
    lock.unlock();
    std::optional<std::vector<RelayEntry>> read = live_relays(redis_);  // only this thread uses redis_ now
    if (!read) server::log_failure("relay_directory_failed", {{"error", redis_.problem()}});
    lock.lock();
    reading_ = false;
    if (read) {
      last_ = std::move(read);
      read_at_ = Clock::now();
    } else {
      last_.reset();
      read_at_.reset();
    }
    return last_;
  }

 private:
  std::mutex mutex_;
  RedisConnection redis_;
  bool reading_ = false;
  std::optional<std::vector<RelayEntry>> last_;
  std::optional<Clock::time_point> read_at_;
};

}  // namespace

void add_relay_directory_routes(server::Router& router, const std::string& redis_address) {
  auto directory = std::make_shared<Directory>(redis_address);
  router.add("GET", "/relay", [directory](Request& request) -> Response {
    const std::optional<std::vector<RelayEntry>> relays = directory->relays();
    if (!relays) return server::error_response(503, kDirectoryDown);
    const auto room = server::query_value(request.query, "room");
    const RelayEntry* chosen =
        room && !room->empty()
            ? relay_for_room(*relays, *room)
            : relay_for_match(*relays, server::query_value(request.query, "app").value_or("vorkan"),
                              server::query_value(request.query, "version").value_or(""));
    if (!chosen) return server::error_response(503, kNoRelay);
    return server::json_response(relay_address_json(chosen->host, chosen->port));
  });
}

}  // namespace vorkan::relay
