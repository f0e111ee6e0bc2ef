/*
 * Keeps the rooms of the relay and passes messages between the players in them. handle() gives
 * each decoded message to its operation: room operations answer the player through the Outbox,
 * while relayed messages return a Drop for the caller when they go nowhere. Operations that change
 * who is in a room take the directory's mutex_ first and a room's mutex second, and this order
 * must hold everywhere; instantiate() and forward() take the room's mutex alone. A player whose
 * link is lost stays a member, marked suspended and noted in kept_, until rejoin() or expire()
 * settles the seat.
 */
#include "server/relay/room_directory.h"

#include <algorithm>
#include <chrono>

namespace vorkan::relay {

namespace wire = net::wire;
using wire::Operation;
using wire::RoomError;

// `actor` names the seat for as long as it exists; `peer` is only the link that holds it now and
// changes on a rejoin.
struct Member {
  PeerRef peer;
  std::uint32_t actor = 0;
  std::string uid;
  bool suspended = false;  // its link was lost: the seat waits for a rejoin
};

// Owned by its partition's by_name and by the seats inside it; kept_ holds it weakly. `waiting`
// changes only with both the directory's mutex and this one held.
struct Room {
  std::mutex mutex;  // members and objects
  std::string name;
  Partition* partition = nullptr;
  wire::RoomOptions options;
  std::string creator_uid;
  // Rises with each room made, which makes it the age order of Partition::waiting.
  std::uint64_t seq = 0;
  std::vector<Member> members;
  std::vector<wire::Instantiated> objects;  // in instantiation order
  // Numbers are not used again within a room: if actor 2 leaves, the next player is 3. They start
  // at 1 because a seat outside a room has actor 0.
  std::uint32_t next_actor = 1;
  bool waiting = false;  // listed for random joins
  std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
};

// Rooms of one app id and game version, which players of another never see. `waiting` holds plain
// pointers to rooms that by_name owns, so a room must leave `waiting` before it leaves by_name.
struct Partition {
  std::unordered_map<std::string, std::shared_ptr<Room>> by_name;
  std::map<std::uint64_t, Room*> waiting;  // open, visible, not full; oldest first
};

namespace {

const char* message_of(RoomError code) {
  switch (code) {
    case RoomError::kNoMatch: return "No open room is waiting for a player.";
    case RoomError::kNameTaken: return "A room with this name already exists.";
    case RoomError::kRoomMissing: return "No room has this name.";
    case RoomError::kRoomFull: return "The room is full.";
    case RoomError::kRoomClosed: return "The room is closed.";
    case RoomError::kAlreadyInRoom: return "The player is already in a room.";
    case RoomError::kBadName: return "Room names are 1 to 64 letters, digits, '_' or '-'.";
    case RoomError::kNotConnected: return "The player is not connected.";
    case RoomError::kBadOptions:
      return "A room holds 1 or 2 players; an invitation room is named after its creator or its invited player.";
    case RoomError::kNoSeat:
      return "No seat of this player is kept in this room.";
  }
  return "";
}

// A message that does not encode is not sent, and the caller is not told. The buffer is used again
// by the next call on this thread, so an Outbox must not refer to it after send() returns.
void send(Outbox& out, const PeerRef& to, const wire::Message& message) {
  thread_local std::vector<std::uint8_t> buffer;
  if (wire::Encode(message, buffer)) out.send(to, wire::ChannelOf(message), buffer);
}

// The seat's place in the room while its link holds it.
Member* member_of(Room& room, const Seat& seat) {
  // Matching on the peer, not on the actor, is what shuts out an old link: once rejoin() has put
  // the new peer in the seat, the old one finds null here.
  for (auto& m : room.members)
    if (m.peer == seat.peer && !m.suspended) return &m;
  return nullptr;
}

const wire::Instantiated* find_object(const Room& room, std::uint32_t object_id) {
  for (const auto& o : room.objects)
    if (o.object.object_id == object_id) return &o;
  return nullptr;
}

// Suspended members count, so a room for two with one lost link stays full and the seat cannot be
// given away during the rejoin window.
bool has_place(const Room& room) { return room.members.size() < room.options.max_players; }

bool is_invitation(const Room& room) { return !room.options.allowed_uid.empty(); }

// Whether `uid` is one of the two players an invitation room is for.
bool is_invited(const Room& room, const std::string& uid) {
  return uid == room.creator_uid || uid == room.options.allowed_uid;
}

// Whether a player asking for a room with `partner` as its allowed uid
// (empty: any room) may join `room`. An invitation room admits its two
// players only; one who asks for an invitation room joins only the room of
// that pair, never an open room that happens to carry the name.
bool admits(const Room& room, const std::string& uid, const std::string& partner) {
  if (!is_invitation(room)) return partner.empty();
  if (!is_invited(room, uid)) return false;
  // In a room made by "a" for "b", "b" gets in naming "a" or nobody, but not naming "c" or itself;
  // "c" was turned away above.
  return partner.empty() || (partner != uid && is_invited(room, partner));
}

// Options a creator may ask for: 1 or 2 players; an invitation room names
// another player and is named after the creator or that player, so that a
// third player cannot open the room two friends are about to meet in.
bool valid_options(const wire::RoomOptions& options, const std::string& name, const std::string& creator) {
  if (options.max_players < 1 || options.max_players > wire::kMaxPlayers) return false;
  if (options.allowed_uid.empty()) return true;
  // When "a" invites "b", the room may be called "a" or "b" and nothing else. The name is judged
  // as requested, before create() would make one up for an empty name.
  return options.allowed_uid != creator && (name == creator || name == options.allowed_uid);
}

}  // namespace

// The seed fixes the sequence of generated room names. A window of 0 turns kept seats off.
RoomDirectory::RoomDirectory(RelayMetrics& metrics, std::uint64_t seed, std::uint64_t rejoin_window_ms)
    : metrics_(metrics), random_(seed), rejoin_window_ms_(rejoin_window_ms) {}
// Defined here because deleting the partitions needs the complete type.
RoomDirectory::~RoomDirectory() = default;

std::size_t RoomDirectory::room_count() const {
  std::lock_guard lock(mutex_);
  return rooms_;
}

// Holds the directory's lock for the whole walk, so joins and leaves wait meanwhile; the room
// locks are taken one at a time to read the member count.
std::vector<RoomSummary> RoomDirectory::rooms() const {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  std::vector<RoomSummary> out;
  for (const auto& [key, partition] : partitions_) {
    for (const auto& [name, room] : partition->by_name) {
      std::lock_guard room_lock(room->mutex);
      const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - room->created);
      out.push_back({name, room->members.size(), static_cast<std::uint64_t>(age.count())});
    }
  }
  return out;
}

// The directory's lock is enough here, as refresh_waiting() changes the lists only while it is
// held.
std::vector<std::pair<std::string, std::string>> RoomDirectory::waiting_partitions() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [key, partition] : partitions_)
    if (!partition->waiting.empty()) out.push_back(key);
  return out;
}

// Makes the partition on first use. The map holds it by pointer, so the reference, and the one
// each room keeps, stays good when the map changes.
Partition& RoomDirectory::partition_of(const Seat& seat) {
  auto& p = partitions_[PartitionKey(seat.app_id, seat.game_version)];
  if (!p) p = std::make_unique<Partition>();
  return *p;
}

void RoomDirectory::fail(Seat& seat, Operation op, RoomError code, Outbox& out) {
  send(out, seat.peer, wire::OperationFailed{op, code, message_of(code)});
}

// Call with both locks held after any change to members or their links. room.waiting tells whether
// the room is in the list, so an unchanged state costs nothing. For two players: the first enters,
// 1 < 2, and the room is listed; the second enters, 2 < 2 fails, and it is taken off.
void RoomDirectory::refresh_waiting(Room& room) {
  // A room whose members have all lost their links is not offered, since a random player would
  // find nobody there.
  bool someone_there =
      std::any_of(room.members.begin(), room.members.end(), [](const Member& m) { return !m.suspended; });
  bool waiting = room.options.open && room.options.visible && !is_invitation(room) && has_place(room) && someone_there;
  if (waiting == room.waiting) return;
  room.waiting = waiting;
  if (waiting)
    room.partition->waiting.emplace(room.seq, &room);
  else
    room.partition->waiting.erase(room.seq);
}

std::string RoomDirectory::random_name(Partition& partition) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (;;) {
    std::string name = "r-";
    // The size of kChars includes the closing zero, so 37 - 1 = 36 characters are drawn from.
    for (int i = 0; i < 12; ++i) name += kChars[random_() % (sizeof kChars - 1)];
    if (!partition.by_name.contains(name)) return name;
  }
}

// The name must be free: emplace would keep the older room, yet the counts would still rise. The
// new room has no members, so callers must go on to enter() under the same lock; a room is removed
// only when a member leaves it.
std::shared_ptr<Room> RoomDirectory::make_room(Partition& partition, std::string name,
                                               const wire::RoomOptions& options, const std::string& creator_uid) {
  auto room = std::make_shared<Room>();
  room->name = std::move(name);
  room->partition = &partition;
  room->options = options;
  room->creator_uid = creator_uid;
  room->seq = next_room_seq_++;
  partition.by_name.emplace(room->name, room);
  ++rooms_;
  metrics_.room_opened();
  return room;
}

// The caller holds mutex_ but not the room's lock, and has made sure that there is a place; this
// does not check again.
void RoomDirectory::enter(Seat& seat, const std::shared_ptr<Room>& room, Outbox& out) {
  std::lock_guard room_lock(room->mutex);
  Member member{seat.peer, room->next_actor++, seat.uid};
  room->members.push_back(member);
  seat.room = room;
  seat.actor = member.actor;
  refresh_waiting(*room);
  // The joiner hears Joined, then every cached instantiation in order, all
  // before anything another member sends later (which needs this lock).
  wire::Joined joined{room->name, member.actor, {}, static_cast<std::uint16_t>(room->objects.size())};
  // The list includes the joiner itself and members whose link is lost at the moment.
  for (const auto& m : room->members) joined.players.push_back({m.actor, m.uid});
  send(out, seat.peer, joined);
  for (const auto& o : room->objects) send(out, seat.peer, o);
  // Skips the joiner, which has just read its own number in Joined. A suspended member misses this
  // and gets the full list when it rejoins.
  to_others(*room, member.actor, wire::PlayerJoined{{member.actor, member.uid}}, out);
}

void RoomDirectory::join_random(Seat& seat, Outbox& out) {
  std::lock_guard lock(mutex_);
  if (seat.room) return fail(seat, Operation::kJoinRandom, RoomError::kAlreadyInRoom, out);
  auto& partition = partition_of(seat);
  if (partition.waiting.empty()) return fail(seat, Operation::kJoinRandom, RoomError::kNoMatch, out);
  // The lowest seq is the room that was made first. Its place needs no second check, because the
  // list is kept up to date under the mutex_ held here.
  Room* room = partition.waiting.begin()->second;
  // Looked up by name to get the shared_ptr that the seat will hold; the list has only the plain
  // pointer.
  enter(seat, partition.by_name.at(room->name), out);
}

void RoomDirectory::create(Seat& seat, const wire::CreateRoom& request, Outbox& out) {
  std::lock_guard lock(mutex_);
  if (seat.room) return fail(seat, Operation::kCreateRoom, RoomError::kAlreadyInRoom, out);
  if (!valid_options(request.options, request.name, seat.uid))
    return fail(seat, Operation::kCreateRoom, RoomError::kBadOptions, out);
  auto& partition = partition_of(seat);
  std::string name = request.name;
  if (name.empty()) {
    name = random_name(partition);
  } else if (!wire::IsValidRoomName(name)) {
    return fail(seat, Operation::kCreateRoom, RoomError::kBadName, out);
  } else if (partition.by_name.contains(name)) {
    return fail(seat, Operation::kCreateRoom, RoomError::kNameTaken, out);
  }
  enter(seat, make_room(partition, std::move(name), request.options, seat.uid), out);
}

void RoomDirectory::join(Seat& seat, const wire::JoinRoom& request, Outbox& out) {
  std::lock_guard lock(mutex_);
  if (seat.room) return fail(seat, Operation::kJoinRoom, RoomError::kAlreadyInRoom, out);
  if (!wire::IsValidRoomName(request.name)) return fail(seat, Operation::kJoinRoom, RoomError::kBadName, out);
  // No partner is named, so this joins open rooms, and invitation rooms only when the player is
  // one of their two.
  join_locked(seat, request.name, {}, out);
}

// Expects mutex_ to be held, so that join_or_create() can look up and join under one lock.
void RoomDirectory::join_locked(Seat& seat, const std::string& name, const std::string& partner, Outbox& out) {
  auto& partition = partition_of(seat);
  auto it = partition.by_name.find(name);
  if (it == partition.by_name.end()) return fail(seat, Operation::kJoinRoom, RoomError::kRoomMissing, out);
  auto room = it->second;
  {
    std::lock_guard room_lock(room->mutex);
    if (!room->options.open) return fail(seat, Operation::kJoinRoom, RoomError::kRoomClosed, out);
    // To anyone it does not admit, an invitation room is as full as it will be.
    if (!has_place(*room) || !admits(*room, seat.uid, partner))
      return fail(seat, Operation::kJoinRoom, RoomError::kRoomFull, out);
  }
  // The room's lock was released above because enter() takes it again and it is not recursive.
  // Nobody can take the place in between, as each way into a room needs mutex_.
  enter(seat, room, out);
}

void RoomDirectory::join_or_create(Seat& seat, const wire::JoinOrCreate& request, Outbox& out) {
  // One lock over the look-up and the creation: of two players racing on one
  // name, one creates and the other joins.
  std::lock_guard lock(mutex_);
  if (seat.room) return fail(seat, Operation::kJoinRoom, RoomError::kAlreadyInRoom, out);
  if (!wire::IsValidRoomName(request.name)) return fail(seat, Operation::kJoinRoom, RoomError::kBadName, out);
  if (!valid_options(request.options, request.name, seat.uid))
    return fail(seat, Operation::kCreateRoom, RoomError::kBadOptions, out);
  auto& partition = partition_of(seat);
  // Both friends may send this call. "a" asks for room "a" with "b" allowed and creates it; "b"
  // asks for room "a" with "a" allowed, which passes valid_options() because the name is the
  // allowed uid, and joins here with "a" as partner.
  if (partition.by_name.contains(request.name))
    return join_locked(seat, request.name, request.options.allowed_uid, out);
  enter(seat, make_room(partition, request.name, request.options, seat.uid), out);
}

void RoomDirectory::leave(Seat& seat, Outbox& out, bool answer) {
  std::lock_guard lock(mutex_);
  if (!seat.room) return;
  // The local pointer keeps the room alive, with the mutex inside it, when remove_member() drops
  // it from by_name.
  auto room = std::move(seat.room);
  seat.room.reset();
  bool holds_seat;
  {
    std::lock_guard room_lock(room->mutex);
    holds_seat = member_of(*room, seat) != nullptr;
  }
  // A seat that a newer link of the player took over stays with that link.
  if (holds_seat) remove_member(room, seat.actor, out);
  // Sent even when a newer link has the seat, since this link is out of the room either way. A
  // player in no room got no answer, having returned above.
  if (answer) send(out, seat.peer, wire::Left{});
  seat.actor = 0;
}

// The caller holds mutex_ but must not hold the room's lock, which is taken here.
void RoomDirectory::remove_member(const std::shared_ptr<Room>& room, std::uint32_t actor, Outbox& out) {
  bool empty = false;
  {
    std::lock_guard room_lock(room->mutex);
    std::erase_if(room->members, [actor](const Member& m) { return m.actor == actor; });
    // The others hear Destroyed for the leaver's object before PlayerLeft. Without this option its
    // objects stay in the room and are sent to later joiners too.
    if (room->options.cleanup_cache_on_leave) {
      for (const auto& o : room->objects)
        if (o.owner == actor) to_others(*room, actor, wire::Destroyed{o.object.object_id}, out);
      std::erase_if(room->objects, [actor](const wire::Instantiated& o) { return o.owner == actor; });
    }
    to_others(*room, actor, wire::PlayerLeft{actor}, out);
    empty = room->members.empty();
    refresh_waiting(*room);
  }
  forget_kept(room, actor, false);
  // With no members left, refresh_waiting() has already taken the room off the waiting list, so
  // erasing it leaves no dangling pointer there. The caller's shared_ptr holds it until the
  // return.
  if (empty) {
    room->partition->by_name.erase(room->name);
    --rooms_;
    metrics_.room_closed();
  }
}

// now_ms must come from the same clock as the one given to expire(). With a window of 10000, a
// link lost at 50000 keeps its seat until expire() runs at 60000 or later.
void RoomDirectory::suspend(Seat& seat, Outbox& out, std::uint64_t now_ms) {
  if (rejoin_window_ms_ == 0) return leave(seat, out, false);
  std::lock_guard lock(mutex_);
  if (!seat.room) return;
  auto room = std::move(seat.room);
  seat.room.reset();
  {
    std::lock_guard room_lock(room->mutex);
    Member* member = member_of(*room, seat);
    if (!member) return;  // already taken over by a newer link
    member->suspended = true;
    to_others(*room, member->actor, wire::PlayerSuspended{member->actor}, out);
    // A lost link can take the room off the waiting list, when nobody else in it is connected.
    refresh_waiting(*room);
  }
  kept_.push_back({now_ms + rejoin_window_ms_, room, seat.actor});
  metrics_.seat_kept();
  seat.actor = 0;
}

void RoomDirectory::rejoin(Seat& seat, const wire::Rejoin& request, Outbox& out) {
  std::lock_guard lock(mutex_);
  if (seat.room) return fail(seat, Operation::kRejoin, RoomError::kAlreadyInRoom, out);
  if (!wire::IsValidRoomName(request.room)) return fail(seat, Operation::kRejoin, RoomError::kBadName, out);
  auto& partition = partition_of(seat);
  auto it = partition.by_name.find(request.room);
  // A room that has closed answers like one without a seat for this player: either way there is
  // nothing to come back to.
  if (it == partition.by_name.end()) return fail(seat, Operation::kRejoin, RoomError::kNoSeat, out);
  auto room = it->second;
  // Held to the end, so that Joined and the objects go out before anything another member sends
  // from now on.
  std::lock_guard room_lock(room->mutex);
  // The player's kept seat, else one an older link of it still holds.
  Member* member = nullptr;
  // Takes the first seat of this uid, but lets a suspended one replace it. If the uid has a live
  // seat 1 and a suspended seat 2, it gets 2 and the live link is left alone.
  for (auto& m : room->members)
    if (m.uid == seat.uid && (!member || m.suspended)) member = &m;
  if (!member) return fail(seat, Operation::kRejoin, RoomError::kNoSeat, out);
  bool was_suspended = member->suspended;
  // This takes the seat from an older link that may still be open: member_of() no longer finds
  // that link, so what it sends is dropped and its leaving does not remove the player.
  member->peer = seat.peer;
  member->suspended = false;
  std::uint32_t actor = member->actor;
  // Without this an old deadline would cut a later window short. Lost at 0, back at 4000 and lost
  // again at 9000, the seat is due at 19000, but the first entry would end it at 10000.
  forget_kept(room, actor, true);
  seat.room = room;
  seat.actor = actor;
  refresh_waiting(*room);
  // Its own objects never left the room; it hears the others' as a joiner does.
  std::vector<const wire::Instantiated*> others;
  // Collected before Joined is built, because the count in it must match the objects that follow.
  for (const auto& o : room->objects)
    if (o.owner != actor) others.push_back(&o);
  wire::Joined joined{room->name, actor, {}, static_cast<std::uint16_t>(others.size())};
  for (const auto& m : room->members) joined.players.push_back({m.actor, m.uid});
  send(out, seat.peer, joined);
  for (const auto* o : others) send(out, seat.peer, *o);
  // When the seat was taken from a live link, the others were never told of a loss, so there is
  // nothing to take back.
  if (was_suspended) to_others(*room, actor, wire::PlayerResumed{actor}, out);
}

// Needs mutex_. The room is compared as well, because actor numbers start at 1 in each room. The
// gauge falls once per entry removed, and `rejoined` counts as a rejoin only if there was an
// entry.
void RoomDirectory::forget_kept(const std::shared_ptr<Room>& room, std::uint32_t actor, bool rejoined) {
  auto kept = std::erase_if(kept_, [&](const Kept& k) { return k.actor == actor && k.room.lock() == room; });
  for (std::size_t i = 0; i < kept; ++i) metrics_.seat_released(rejoined);
}

void RoomDirectory::expire(std::uint64_t now_ms, Outbox& out) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < kept_.size();) {
    if (kept_[i].until_ms > now_ms) {
      ++i;
      continue;
    }
    // Copied and erased first, since remove_member() edits kept_ too and would make an index or a
    // reference into it stale.
    Kept due = kept_[i];
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
    metrics_.seat_released(false);
    auto room = due.room.lock();
    // The room closed in the meantime; the entry is gone and the gauge is already lowered.
    if (!room) continue;
    bool still_suspended = false;
    {
      // This lock ends before remove_member() is called, which takes it itself.
      std::lock_guard room_lock(room->mutex);
      for (const auto& m : room->members) still_suspended |= m.actor == due.actor && m.suspended;
    }
    if (still_suspended) remove_member(room, due.actor, out);
    i = 0;  // remove_member may have erased entries
  }
}

// Call with the room's lock held. The message is encoded once, for the first receiver, and those
// bytes go to the rest. False means it did not encode; with nobody to send to it is never tried,
// and the result is true.
bool RoomDirectory::to_others(Room& room, std::uint32_t actor, const wire::Message& message, Outbox& out) {
  thread_local std::vector<std::uint8_t> buffer;
  bool encoded = false;
  for (const auto& m : room.members) {
    // Nothing is stored for a suspended member. After a rejoin it hears the room's objects again,
    // but not the RPCs, states or voice it missed.
    if (m.actor == actor || m.suspended) continue;
    if (!encoded && !wire::Encode(message, buffer)) return false;
    encoded = true;
    out.send(m.peer, wire::ChannelOf(message), buffer);
  }
  return true;
}

std::optional<Drop> RoomDirectory::instantiate(Seat& seat, const wire::Instantiate& request, Outbox& out) {
  auto room = seat.room;
  if (!room) return Drop::kNotInRoom;
  // Each actor owns a block of ids, so two players cannot pick the same one. Were the block 1000
  // ids, actor 2 would have 2000 to 2999, and 2500 / 1000 gives 2.
  if (request.object_id / wire::kObjectsPerActor != seat.actor || request.template_name.empty())
    return Drop::kNotOwner;
  std::lock_guard room_lock(room->mutex);
  if (!member_of(*room, seat)) return Drop::kNotInRoom;
  for (const auto& o : room->objects)
    if (o.owner == seat.actor) return Drop::kObjectLimit;  // one networked object per player
  // Stored before it is sent on, so that players who enter later get it from enter(). The owner is
  // taken from the seat, not from the request.
  room->objects.push_back(wire::Instantiated{seat.actor, request});
  to_others(*room, seat.actor, room->objects.back(), out);
  return std::nullopt;
}

// The common path of RPCs, transforms and voice. It needs only the room's lock, so traffic in one
// room does not wait for joins elsewhere or for other rooms.
std::optional<Drop> RoomDirectory::forward(Seat& seat, std::uint32_t object_id, bool from_anyone,
                                           const wire::Message& message, Outbox& out) {
  auto& room = seat.room;
  if (!room) return Drop::kNotInRoom;
  std::lock_guard room_lock(room->mutex);
  if (!member_of(*room, seat)) return Drop::kNotInRoom;  // a newer link of the player took the seat
  const auto* object = find_object(*room, object_id);
  if (!object) return Drop::kUnknownObject;
  if (object->owner != seat.actor && !from_anyone) return Drop::kNotOwner;
  // A message near the size limit may not fit once stamped with the sender.
  if (!to_others(*room, seat.actor, message, out)) return Drop::kOversized;
  return std::nullopt;
}

// The event carries the actor and uid of the seat, so receivers learn the sender from the relay
// and not from the request.
std::optional<Drop> RoomDirectory::rpc(Seat& seat, const wire::Rpc& request, Outbox& out) {
  // Only the owner speaks for its object, except the opponent's request that
  // the owner send its data again.
  return forward(seat, request.object_id, request.method == "resend", wire::RpcEvent{seat.actor, seat.uid, request},
                 out);
}

std::optional<Drop> RoomDirectory::transform(Seat& seat, const wire::Transform& state, Outbox& out) {
  return forward(seat, state.object_id, false, wire::TransformEvent{seat.actor, state}, out);
}

std::optional<Drop> RoomDirectory::voice(Seat& seat, const wire::Voice& frame, Outbox& out) {
  return forward(seat, frame.object_id, false, wire::VoiceEvent{seat.actor, frame}, out);
}

// nullopt means that the message was dealt with, not that it succeeded: a refused join has been
// answered with OperationFailed and is no drop. A message type without a branch here ends as
// kUnexpected, so a new one must be added to the chain.
std::optional<Drop> RoomDirectory::handle(Seat& seat, const wire::Message& message, Outbox& out) {
  return std::visit(
      [&](const auto& m) -> std::optional<Drop> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, wire::JoinRandom>) {
          join_random(seat, out);
        } else if constexpr (std::is_same_v<M, wire::CreateRoom>) {
          create(seat, m, out);
        } else if constexpr (std::is_same_v<M, wire::JoinRoom>) {
          join(seat, m, out);
        } else if constexpr (std::is_same_v<M, wire::JoinOrCreate>) {
          join_or_create(seat, m, out);
        } else if constexpr (std::is_same_v<M, wire::LeaveRoom>) {
          leave(seat, out, true);
        } else if constexpr (std::is_same_v<M, wire::Rejoin>) {
          rejoin(seat, m, out);
        } else if constexpr (std::is_same_v<M, wire::Instantiate>) {
          return instantiate(seat, m, out);
        } else if constexpr (std::is_same_v<M, wire::Rpc>) {
          return rpc(seat, m, out);
        } else if constexpr (std::is_same_v<M, wire::Transform>) {
          return transform(seat, m, out);
        } else if constexpr (std::is_same_v<M, wire::Voice>) {
          return voice(seat, m, out);
        } else {
          return Drop::kUnexpected;  // a hello out of turn, or a relay-to-client message
        }
        return std::nullopt;
      },
      message);
}

}  // namespace vorkan::relay
