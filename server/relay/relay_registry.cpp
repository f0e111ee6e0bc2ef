/*
 * Publishes a relay's address and load to Redis, and picks a relay for a client from what all
 * relays published. beat() writes one JSON value per relay, from the constructor first and then
 * from the heartbeat's thread; live_relays() collects the values, and the two relay_for functions
 * choose from that list without asking Redis again. beat() and parsed_entry() are the two ends of
 * one format: field names, and the order name, players, age within a room, must change together.
 */
#include "server/relay/relay_registry.h"

#include <sodium.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <tuple>

#include "server/log/log.h"
#include "server/relay/relay.h"

namespace vorkan::relay {
namespace {

// Keys read per SCAN step; a directory holds a few relays, rarely hundreds.
constexpr const char* kScanCount = "500";

// Only host and port are required; a missing count reads as 0 and a missing list as empty. A value
// that does not parse gives nullopt, so one bad key costs its own relay and not the whole
// directory.
std::optional<RelayEntry> parsed_entry(const std::string& text) {
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  try {
    RelayEntry entry{json.at("host").get<std::string>(), json.at("port").get<unsigned>(),
                     json.value("rooms", 0LL), json.value("peers", 0LL)};
    if (json.contains("waiting"))
      entry.waiting = json["waiting"].get<std::vector<std::pair<std::string, std::string>>>();
    if (json.contains("room_list"))
      for (const auto& room : json["room_list"])
        entry.room_list.push_back({room.at(0).get<std::string>(), room.at(1).get<std::size_t>(),
                                   room.at(2).get<std::uint64_t>()});
    // The port is read as a wider number so that one out of range is seen here: 70000 cut to 16
    // bits would pass as 4464.
    if (entry.host.empty() || entry.port == 0 || entry.port > 65535) return std::nullopt;
    return entry;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

// The rendezvous weight of a room on a relay: a keyed hash of both names.
std::uint64_t weight(std::string_view room, const std::string& relay) {
  // Servers must share this key. With different keys, two of them could send the players of one
  // room to different relays.
  static const unsigned char kKey[crypto_shorthash_KEYBYTES] = {'v', 'o', 'r', 'k', 'a', 'n', '-', 'r',
                                                                'e', 'l', 'a', 'y', '-', 'h', 'r', 'w'};
  std::string input(room);
  // The zero byte marks where the room ends. Without it, room "ab" on relay "c:1" and room "a" on
  // relay "bc:1" would hash the same bytes.
  input.push_back('\0');
  input += relay;
  unsigned char out[crypto_shorthash_BYTES];
  crypto_shorthash(out, reinterpret_cast<const unsigned char*>(input.data()), input.size(), kKey);
  std::uint64_t value = 0;
  // Put together byte by byte, first byte highest, so that the weight is the same number on any
  // CPU: bytes 1 and 2 begin as 1, then 1 * 256 + 2 = 258.
  for (unsigned char byte : out) value = value << 8 | byte;
  return value;
}

}  // namespace

// The first beat runs on the caller's thread, before the heartbeat's own thread exists, so the
// constructor waits for Redis once. Later beats call `load` from the other thread, so whatever it
// refers to must outlive this object.
RelayHeartbeat::RelayHeartbeat(std::string redis_address, RelayEntry self, std::function<RelayLoad()> load)
    : redis_(std::move(redis_address)), self_(std::move(self)), load_(std::move(load)) {
  beat();
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    // wait_for gives false when the interval passes without a stop, which is the time for a beat,
    // and true as soon as stopping_ is set, which ends the loop without waiting out the second.
    while (!wake_.wait_for(lock, kHeartbeatInterval, [this] { return stopping_; })) {
      // Unlocked during the beat, so that the destructor can set stopping_ while a Redis command
      // is still under way.
      lock.unlock();
      beat();
      lock.lock();
    }
  });
}

RelayHeartbeat::~RelayHeartbeat() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined before the key is deleted: a beat still running could otherwise set the key again after
  // the DEL, and the relay would stay listed until the TTL ran out.
  thread_.join();
  redis_.command({"DEL", std::string(kRelayKeyPrefix) + self_.address()});
}

void RelayHeartbeat::beat() {
  const RelayLoad load = load_();
  nlohmann::json room_list = nlohmann::json::array();
  // Rooms past the first kListedRooms are left out of the list, but still count in "rooms".
  for (std::size_t i = 0; i < load.room_list.size() && i < kListedRooms; ++i)
    room_list.push_back({load.room_list[i].name, load.room_list[i].players, load.room_list[i].age_s});
  const std::string value = nlohmann::json{{"host", self_.host},       {"port", self_.port},
                                           {"rooms", load.rooms},      {"peers", load.peers},
                                           {"waiting", load.waiting}, {"room_list", std::move(room_list)}}
                                .dump();
  // PX takes milliseconds, so 4 s becomes "4000". SET replaces the value and its TTL in one step,
  // and at one beat a second the key outlives a few failed beats.
  const auto ttl_ms = std::to_string(std::chrono::milliseconds(kRelayKeyTtl).count());
  const bool ok = redis_.command({"SET", std::string(kRelayKeyPrefix) + self_.address(), value, "PX", ttl_ms})
                      .has_value();
  if (!ok && !reported_) server::log_failure("relay_heartbeat_failed", {{"error", redis_.problem()}});
  if (ok && reported_) server::log_failure("relay_heartbeat_restored", {{"relay", self_.address()}});
  reported_ = !ok;
}

std::optional<std::vector<RelayEntry>> live_relays(RedisConnection& redis) {
  std::vector<std::string> keys;
  std::string cursor = "0";
  // Bounded: a directory that keeps changing still ends after these steps.
  for (int step = 0; step < 100; ++step) {
    auto reply = redis.command({"SCAN", cursor, "MATCH", std::string(kRelayKeyPrefix) + "*", "COUNT", kScanCount});
    if (!reply) return std::nullopt;
    if (reply->kind != RedisReply::Kind::Array || reply->elements.size() != 2) return std::nullopt;
    cursor = reply->elements[0].text;
    // SCAN may return a key twice. The relay is then listed twice, which does not change a choice
    // below, since an equal entry never replaces the best one.
    for (const auto& key : reply->elements[1].elements) keys.push_back(key.text);
    if (cursor == "0") break;
  }
  std::vector<RelayEntry> relays;
  // No keys means an empty directory, not a failed read; MGET without a key would be an error.
  if (keys.empty()) return relays;
  std::vector<std::string> get = {"MGET"};
  get.insert(get.end(), keys.begin(), keys.end());
  auto values = redis.command(get);
  if (!values) return std::nullopt;
  // A key that expired between SCAN and MGET comes back as nil, not as a string, and is passed
  // over.
  for (const auto& value : values->elements)
    if (value.kind == RedisReply::Kind::String)
      if (auto entry = parsed_entry(value.text)) relays.push_back(std::move(*entry));
  return relays;
}

const RelayEntry* relay_for_room(const std::vector<RelayEntry>& relays, std::string_view room) {
  const RelayEntry* best = nullptr;
  std::uint64_t best_weight = 0;
  for (const auto& relay : relays) {
    const std::uint64_t w = weight(room, relay.address());
    // Equal weights go to the lower address, so that the choice does not depend on the order in
    // which SCAN listed the relays. The result points into `relays` and is valid only as long as
    // that vector.
    if (!best || w > best_weight || (w == best_weight && relay.address() < best->address())) {
      best = &relay;
      best_weight = w;
    }
  }
  return best;
}

const RelayEntry* relay_for_match(const std::vector<RelayEntry>& relays, const std::string& app_id,
                                  const std::string& game_version) {
  const std::pair<std::string, std::string> wanted{app_id, game_version};
  const RelayEntry* best = nullptr;
  bool best_waits = false;
  for (const auto& relay : relays) {
    const bool waits = std::find(relay.waiting.begin(), relay.waiting.end(), wanted) != relay.waiting.end();
    // A waiting room beats any load; load decides only between relays that are alike in this. With
    // A (5 peers, none waiting), B (900, waiting) and C (20, waiting), B replaces A, then C
    // replaces B.
    if (!best || (waits && !best_waits) ||
        (waits == best_waits && std::tie(relay.peers, relay.rooms) < std::tie(best->peers, best->rooms))) {
      best = &relay;
      best_waits = waits;
    }
  }
  return best;
}

}  // namespace vorkan::relay

namespace vorkan::relay {

// The heartbeat calls back into `relay` until it is destroyed, so it must go before the relay
// does. The relay must be bound already, or port() is still 0.
std::unique_ptr<RelayHeartbeat> announce_relay(const std::string& redis_address, const std::string& announce_host,
                                               unsigned announce_port, Relay& relay) {
  RelayEntry self{announce_host.empty() ? relay.config().host : announce_host,
                  announce_host.empty() ? relay.port() : announce_port};
  // Checked after the choice of address, so an announced wildcard is refused as well: a client on
  // another machine could not connect to it.
  if (self.host == "0.0.0.0" || self.host.empty())
    throw std::invalid_argument("a relay listening on a wildcard address needs --announce HOST:PORT for the directory");
  RelayMetrics& metrics = relay.metrics();
  return std::make_unique<RelayHeartbeat>(redis_address, self, [&metrics, &relay] {
    return RelayLoad{metrics.rooms(), metrics.peers(), relay.waiting_partitions(), relay.rooms()};
  });
}

}  // namespace vorkan::relay
