#pragma once
// The directory of live relays in Redis. Each relay keeps a heartbeat key
// "vorkan:relay:HOST:PORT" holding its public address and load, set again
// every second with a TTL of a few seconds: a relay that dies drops out of
// the directory by itself. Servers read the keys and choose a relay for each
// client.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/relay/redis_connection.h"
#include "server/relay/room_summary.h"

namespace vorkan::relay {

inline constexpr std::string_view kRelayKeyPrefix = "vorkan:relay:";
inline constexpr auto kRelayKeyTtl = std::chrono::seconds(4);
inline constexpr auto kHeartbeatInterval = std::chrono::seconds(1);

// A live relay as its key tells it.
struct RelayEntry {
  std::string host;
  unsigned port = 0;
  long long rooms = 0;
  long long peers = 0;
  // The (app id, game version) pairs with a room waiting for a random player.
  std::vector<std::pair<std::string, std::string>> waiting{};
  // Its live rooms (for the operator console; at most kListedRooms).
  std::vector<RoomSummary> room_list{};
  std::string address() const { return host + ":" + std::to_string(port); }
};

// Rooms a heartbeat lists at most, which keeps a relay's key small.
inline constexpr std::size_t kListedRooms = 500;

// The relay's load when its heartbeat is sent.
struct RelayLoad {
  long long rooms = 0;
  long long peers = 0;
  std::vector<std::pair<std::string, std::string>> waiting{};
  std::vector<RoomSummary> room_list{};
};

// A relay's heartbeat, sent from a thread of its own until destruction (which
// removes the key, so that a relay that stops cleanly leaves at once).
class RelayHeartbeat {
 public:
  RelayHeartbeat(std::string redis_address, RelayEntry self, std::function<RelayLoad()> load);
  ~RelayHeartbeat();
  RelayHeartbeat(const RelayHeartbeat&) = delete;
  RelayHeartbeat& operator=(const RelayHeartbeat&) = delete;

 private:
  void beat();
  RedisConnection redis_;
  RelayEntry self_;
  std::function<RelayLoad()> load_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool reported_ = false;  // the last beat's failure is logged, not every one after it
  std::thread thread_;
};

// The relays whose heartbeat is live; nullopt when Redis cannot be read
// (the reason in redis.problem()).
std::optional<std::vector<RelayEntry>> live_relays(RedisConnection& redis);

// The relay of a named room: the live relay with the highest rendezvous
// weight of (room, relay), so that inviter and invitee meet without a lock
// and a change of the set moves only the rooms of the relay that changed.
// Null when none is live.
const RelayEntry* relay_for_room(const std::vector<RelayEntry>& relays, std::string_view room);
// The relay of a random match for (app id, game version): the least loaded
// of those with a room of that app and version waiting for a player, else
// the least loaded of all (by peers, then rooms); null when none is live.
const RelayEntry* relay_for_match(const std::vector<RelayEntry>& relays, const std::string& app_id,
                                  const std::string& game_version);

}  // namespace vorkan::relay

namespace vorkan::relay {

class Relay;

// Starts the heartbeat of a bound relay under its public address: `announce`
// when given, else the address it listens on, which must then not be a
// wildcard (throws std::invalid_argument).
std::unique_ptr<RelayHeartbeat> announce_relay(const std::string& redis_address, const std::string& announce_host,
                                               unsigned announce_port, Relay& relay);

}  // namespace vorkan::relay
