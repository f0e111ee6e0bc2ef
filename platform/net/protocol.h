#pragma once
// The relay's wire protocol: one message per ENet packet, packed little-endian
// fields with explicit lengths behind a two-byte header (version, kind).
// Decode is the one reader every datagram goes through, on the relay and in
// the client: a pure function that checks every length against the bytes it
// has and every value against its limit before anything else sees it.
// Encode checks the same limits, so that what it writes always decodes: a
// message over a limit is refused at the caller, never sent malformed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace net::wire {

// 2: the rejoin after a lost link (Rejoin, PlayerSuspended, PlayerResumed,
// the window in Welcome). 3: invitation rooms (the allowed uid in RoomOptions).
inline constexpr std::uint8_t kVersion = 3;

// The data of a client's graceful ENet disconnect: it leaves at once. A link
// that ends otherwise (a timeout) keeps the player's seat for the rejoin window.
inline constexpr std::uint32_t kLeavingDisconnect = 1;

// ENet channels: room operations and RPCs reliable and ordered, transform
// states unreliable but sequenced (never older after newer), voice unreliable.
enum Channel : std::uint8_t { kReliable = 0, kState = 1, kVoice = 2, kChannelCount = 3 };

// Limits the decoder enforces.
inline constexpr std::size_t kMaxMessageBytes = 4096;
inline constexpr std::size_t kMaxTokenBytes = 2048;
inline constexpr std::size_t kMaxIdentifierBytes = 64;  // app id, game version, uid, template names
inline constexpr std::size_t kMaxRoomNameBytes = 64;
// Longer names still decode, so that the relay can answer them with kBadName.
inline constexpr std::size_t kMaxRoomNameWireBytes = 255;
inline constexpr std::size_t kMaxMethodBytes = 32;
inline constexpr std::size_t kMaxStringArgBytes = 1024;
inline constexpr std::size_t kMaxArgs = 8;
inline constexpr std::size_t kMaxVoiceFrameBytes = 512;
inline constexpr std::size_t kMaxMessageTextBytes = 128;
inline constexpr std::size_t kMaxPlayers = 2;

enum class Kind : std::uint8_t {
  // client to relay
  kHello = 1,
  kJoinRandom = 2,
  kCreateRoom = 3,
  kJoinRoom = 4,
  kJoinOrCreate = 5,
  kLeaveRoom = 6,
  kInstantiate = 7,
  kRpc = 8,
  kTransform = 9,
  kVoice = 10,
  kRejoin = 11,
  // relay to client
  kWelcome = 64,
  kRefused = 65,
  kJoined = 66,
  kOperationFailed = 67,
  kPlayerJoined = 68,
  kPlayerLeft = 69,
  kInstantiated = 70,
  kDestroyed = 71,
  kRpcEvent = 72,
  kTransformEvent = 73,
  kVoiceEvent = 74,
  kLeft = 75,
  kPlayerSuspended = 76,
  kPlayerResumed = 77,
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  bool operator==(const Quat&) const = default;
};

// Room options chosen by the creator.
struct RoomOptions {
  std::uint8_t max_players = 2;
  bool open = true;
  bool visible = true;
  bool cleanup_cache_on_leave = true;
  // An invitation room: only its creator and this player may be in it, and
  // its name is the uid of one of the two. Empty: anyone may join.
  std::string allowed_uid{};
  bool operator==(const RoomOptions&) const = default;
};

// One RPC argument: none, int, float or string.
struct NoValue {
  bool operator==(const NoValue&) const = default;
};
using Arg = std::variant<NoValue, std::int32_t, float, std::string>;

enum class Target : std::uint8_t { kOthers = 0, kAll = 1 };

// Which request an OperationFailed answers.
enum class Operation : std::uint8_t { kJoinRandom = 1, kJoinRoom = 2, kCreateRoom = 3, kRejoin = 4 };

// Failure codes of room operations.
enum class RoomError : std::uint16_t {
  kNoMatch = 1,        // join random: no open, visible room with a free place
  kNameTaken = 2,      // create: the partition already has a room of that name
  kRoomMissing = 3,    // join by name: no such room
  kRoomFull = 4,
  kRoomClosed = 5,
  kAlreadyInRoom = 6,
  kBadName = 7,
  kNotConnected = 8,   // no hello accepted yet
  kBadOptions = 9,
  kNoSeat = 10,        // rejoin: no seat of this player is kept in that room
};

// Why a hello was refused (the peer is then disconnected).
enum class RefuseReason : std::uint8_t {
  kMissingToken = 1,
  kBadToken = 2,       // not a token of our issuer: signature, form, issuer or audience
  kExpiredToken = 3,
  kWrongApp = 4,
  kBadVersion = 5,     // empty or overlong game version
  kProtocol = 6,       // garbage, or a message before the hello
  kFlood = 7,          // the rate limit was broken again and again
  kServerFull = 8,
};

// client to relay
struct Hello {
  std::string token, app_id, game_version;
  bool operator==(const Hello&) const = default;
};
struct JoinRandom {
  bool operator==(const JoinRandom&) const = default;
};
struct CreateRoom {
  std::string name;  // empty: the relay picks one
  RoomOptions options;
  bool operator==(const CreateRoom&) const = default;
};
struct JoinRoom {
  std::string name;
  bool operator==(const JoinRoom&) const = default;
};
struct JoinOrCreate {
  std::string name;
  RoomOptions options;
  bool operator==(const JoinOrCreate&) const = default;
};
struct LeaveRoom {
  bool operator==(const LeaveRoom&) const = default;
};
// A networked object: its id is the owner's actor number times
// kObjectsPerActor plus a small index chosen by the owner.
inline constexpr std::uint32_t kObjectsPerActor = 1000;
struct Instantiate {
  std::uint32_t object_id = 0;
  std::string template_name;
  Vec3 position;
  Quat rotation;
  bool operator==(const Instantiate&) const = default;
};
struct Rpc {
  std::uint32_t object_id = 0;
  Target target = Target::kOthers;
  std::string method;
  std::vector<Arg> args;
  bool operator==(const Rpc&) const = default;
};
// A transform state (28 bytes of position and rotation) with the sender's
// running number, so that a receiver keeps only newer states.
struct Transform {
  std::uint32_t object_id = 0;
  std::uint32_t sequence = 0;
  Vec3 position;
  Quat rotation;
  bool operator==(const Transform&) const = default;
};
struct Voice {
  std::uint32_t object_id = 0;
  std::uint32_t sequence = 0;
  std::string frame;  // one Opus frame
  bool operator==(const Voice&) const = default;
};
// Takes back the seat this player (the uid of the hello) lost with its link:
// the same actor number and objects; answered with Joined and the other
// players' objects, or OperationFailed (kRejoin, kNoSeat).
struct Rejoin {
  std::string room;
  bool operator==(const Rejoin&) const = default;
};

// relay to client
struct Welcome {
  std::string uid;
  std::uint32_t rejoin_window_ms = 0;  // how long a lost link's seat is kept
  bool operator==(const Welcome&) const = default;
};
struct Refused {
  RefuseReason reason = RefuseReason::kProtocol;
  std::string message;
  bool operator==(const Refused&) const = default;
};
struct Player {
  std::uint32_t actor = 0;
  std::string uid;
  bool operator==(const Player&) const = default;
};
struct Joined {
  std::string room;
  std::uint32_t actor = 0;        // the joiner's own actor number
  std::vector<Player> players;    // everyone in the room, the joiner included
  std::uint16_t cached_objects = 0;  // Instantiated messages that follow at once
  bool operator==(const Joined&) const = default;
};
struct OperationFailed {
  Operation operation = Operation::kJoinRandom;
  RoomError code = RoomError::kNoMatch;
  std::string message;
  bool operator==(const OperationFailed&) const = default;
};
struct PlayerJoined {
  Player player;
  bool operator==(const PlayerJoined&) const = default;
};
struct PlayerLeft {
  std::uint32_t actor = 0;
  bool operator==(const PlayerLeft&) const = default;
};
struct Instantiated {
  std::uint32_t owner = 0;
  Instantiate object;
  bool operator==(const Instantiated&) const = default;
};
struct Destroyed {
  std::uint32_t object_id = 0;
  bool operator==(const Destroyed&) const = default;
};
// An RPC as delivered: stamped with the sender's actor and verified uid.
struct RpcEvent {
  std::uint32_t sender = 0;
  std::string sender_uid;
  Rpc rpc;
  bool operator==(const RpcEvent&) const = default;
};
struct TransformEvent {
  std::uint32_t sender = 0;
  Transform state;
  bool operator==(const TransformEvent&) const = default;
};
struct VoiceEvent {
  std::uint32_t sender = 0;
  Voice voice;
  bool operator==(const VoiceEvent&) const = default;
};
struct Left {
  bool operator==(const Left&) const = default;
};
// Another player's link was lost: its seat and objects wait for a rejoin.
struct PlayerSuspended {
  std::uint32_t actor = 0;
  bool operator==(const PlayerSuspended&) const = default;
};
// It took its seat back.
struct PlayerResumed {
  std::uint32_t actor = 0;
  bool operator==(const PlayerResumed&) const = default;
};

using Message = std::variant<Hello, JoinRandom, CreateRoom, JoinRoom, JoinOrCreate, LeaveRoom, Instantiate, Rpc,
                             Transform, Voice, Welcome, Refused, Joined, OperationFailed, PlayerJoined, PlayerLeft,
                             Instantiated, Destroyed, RpcEvent, TransformEvent, VoiceEvent, Left, Rejoin,
                             PlayerSuspended, PlayerResumed>;

// Why a datagram did not decode (a metrics label each).
enum class DecodeError : std::uint8_t {
  kNone = 0,
  kTruncated,       // a field runs past the end
  kOversized,       // the datagram, a string or a list is over its limit
  kUnknownVersion,
  kUnknownKind,
  kBadValue,        // an enum, flag or float out of range
  kTrailingBytes,
};
std::string_view DecodeErrorName(DecodeError error);

struct Decoded {
  DecodeError error = DecodeError::kNone;
  Message message;
  bool ok() const { return error == DecodeError::kNone; }
};

// Decodes one datagram. Never reads outside `bytes`; every failure is a DecodeError.
Decoded Decode(std::span<const std::uint8_t> bytes);

// Encodes a message into `out` (cleared first). False, with `out` empty, when
// a string, list or value is over the limit the reader enforces.
[[nodiscard]] bool Encode(const Message& message, std::vector<std::uint8_t>& out);
// The datagram; empty when the message cannot be encoded.
std::vector<std::uint8_t> Encode(const Message& message);

// The kind byte a message is sent with.
Kind KindOf(const Message& message);

// The channel a message travels on.
Channel ChannelOf(const Message& message);

// Room names: 1 to kMaxRoomNameBytes of A-Z a-z 0-9 '_' '-'.
bool IsValidRoomName(std::string_view name);

}  // namespace net::wire
