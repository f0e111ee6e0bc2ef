#pragma once
// The relay's rooms, partitioned by (app id, game version): matchmaking,
// named rooms, membership, the cached instantiations replayed to joiners,
// and the forwarding of object messages to the other players. Any host
// thread may call it; room operations take the directory's lock and then the
// room's, the forwarding path only the room's.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/protocol.h"
#include "server/relay/relay_metrics.h"
#include "server/relay/room_summary.h"

namespace vorkan::relay {

// A peer on one of the relay's hosts: which host, which slot there, and
// which connection in that slot (a slot is reused by later peers).
struct PeerRef {
  std::uint16_t host = 0;
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  bool operator==(const PeerRef&) const = default;
};

// Delivers encoded messages; the calling host's own outbox, which sends to its
// own peers at once and hands the rest to their hosts.
class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void send(const PeerRef& to, net::wire::Channel channel, std::span<const std::uint8_t> bytes) = 0;
};

struct Room;
struct Partition;

// What the directory knows of one verified peer. Owned by the peer's host
// thread; only that thread calls the directory with it.
struct Seat {
  PeerRef peer;
  std::string uid;
  std::string app_id;
  std::string game_version;
  std::shared_ptr<Room> room;  // empty when in no room
  std::uint32_t actor = 0;
};

class RoomDirectory {
 public:
  // `rejoin_window_ms`: how long the seat of a player whose link was lost is kept.
  RoomDirectory(RelayMetrics& metrics, std::uint64_t seed, std::uint64_t rejoin_window_ms = 10000);
  ~RoomDirectory();

  // Runs one decoded message of a welcomed peer; nullopt when it was taken,
  // else why it was dropped.
  std::optional<Drop> handle(Seat& seat, const net::wire::Message& message, Outbox& out);

  // Room operations: each answers the seat with Joined (followed by the
  // room's cached instantiations) or OperationFailed.
  void join_random(Seat& seat, Outbox& out);
  void create(Seat& seat, const net::wire::CreateRoom& request, Outbox& out);
  void join(Seat& seat, const net::wire::JoinRoom& request, Outbox& out);
  // Joins the named room when it exists, else creates it, in one step.
  void join_or_create(Seat& seat, const net::wire::JoinOrCreate& request, Outbox& out);
  // Takes the seat out of its room: its objects are destroyed on the other
  // side, the others hear PlayerLeft, an empty room is dropped. `answer`
  // sends Left to the seat itself (a leave it asked for).
  void leave(Seat& seat, Outbox& out, bool answer);
  // The seat's link was lost: in a room, its place and objects are kept for
  // the rejoin window (the others hear PlayerSuspended) and the seat is
  // emptied; outside a room there is nothing to keep.
  void suspend(Seat& seat, Outbox& out, std::uint64_t now_ms);
  // Takes back the seat of the same uid in the named room (kept, or still
  // held by an older link of that player): the same actor and objects; the
  // others hear PlayerResumed.
  void rejoin(Seat& seat, const net::wire::Rejoin& request, Outbox& out);
  // Seats kept longer than the window leave their rooms as a leave does.
  void expire(std::uint64_t now_ms, Outbox& out);
  std::uint64_t rejoin_window_ms() const { return rejoin_window_ms_; }

  // Object messages; nullopt when forwarded, else why they were dropped.
  std::optional<Drop> instantiate(Seat& seat, const net::wire::Instantiate& request, Outbox& out);
  std::optional<Drop> rpc(Seat& seat, const net::wire::Rpc& request, Outbox& out);
  std::optional<Drop> transform(Seat& seat, const net::wire::Transform& state, Outbox& out);
  std::optional<Drop> voice(Seat& seat, const net::wire::Voice& frame, Outbox& out);

  std::size_t room_count() const;
  // Every room now: its name, its members and how long it has lived.
  std::vector<RoomSummary> rooms() const;
  // The (app id, game version) partitions with a room open to random joins.
  std::vector<std::pair<std::string, std::string>> waiting_partitions() const;

 private:
  using PartitionKey = std::pair<std::string, std::string>;
  Partition& partition_of(const Seat& seat);
  std::shared_ptr<Room> make_room(Partition& partition, std::string name, const net::wire::RoomOptions& options,
                                  const std::string& creator_uid);
  // Joins the named room, asked for with `partner` as the allowed uid (empty
  // when the request names none); the directory's lock is held.
  void join_locked(Seat& seat, const std::string& name, const std::string& partner, Outbox& out);
  void enter(Seat& seat, const std::shared_ptr<Room>& room, Outbox& out);
  void fail(Seat& seat, net::wire::Operation op, net::wire::RoomError code, Outbox& out);
  // Keeps the partition's list of rooms open to random joins up to date.
  void refresh_waiting(Room& room);
  std::string random_name(Partition& partition);
  // Sends `message` to the others in the seat's room when the room has the
  // object and the seat owns it (or `from_anyone`).
  std::optional<Drop> forward(Seat& seat, std::uint32_t object_id, bool from_anyone, const net::wire::Message& message,
                              Outbox& out);
  // Sends to every member but `actor` whose link is up; false when the
  // message cannot be encoded.
  bool to_others(Room& room, std::uint32_t actor, const net::wire::Message& message, Outbox& out);
  // Takes `actor` out of the room (objects destroyed, PlayerLeft) and drops
  // the room when it is empty; the directory's lock is held.
  void remove_member(const std::shared_ptr<Room>& room, std::uint32_t actor, Outbox& out);

  // Drops the kept seat of `actor` in `room`, if any (taken back, or gone).
  void forget_kept(const std::shared_ptr<Room>& room, std::uint32_t actor, bool rejoined);

  struct Kept {
    std::uint64_t until_ms;
    std::weak_ptr<Room> room;
    std::uint32_t actor;
  };

  RelayMetrics& metrics_;
  std::uint64_t rejoin_window_ms_;
  std::vector<Kept> kept_;  // suspended seats, oldest first
  mutable std::mutex mutex_;
  std::map<PartitionKey, std::unique_ptr<Partition>> partitions_;
  std::mt19937_64 random_;
  std::uint64_t next_room_seq_ = 0;
  std::size_t rooms_ = 0;
};

}  // namespace vorkan::relay
