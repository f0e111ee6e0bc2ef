/*
 * Turns a Message into datagram bytes and back through one field description per type, so both
 * directions share a single layout. Encode writes version and kind, then lets a Writer walk the
 * fields; Decode checks the header, picks the variant alternative by its kind and lets a Reader
 * fill it through the same templates. A bad field raises no exception: Writer and Reader record
 * the failure, and their caller must look at it after the walk, before the result is used. kKinds
 * links variant order and kind bytes for both directions.
 */
#include "platform/net/protocol.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace net::wire {
namespace {

// Writes fields little-endian; the same Fields() functions drive it and the reader.
class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
  // Lets field() for Arg compile a step that only reading needs; the other field functions are the
  // same for both classes.
  static constexpr bool kReading = false;
  void u8(std::uint8_t& v) { out_.push_back(v); }
  void u16(std::uint16_t& v) { put(v, 2); }
  void u32(std::uint32_t& v) { put(v, 4); }
  void i32(std::int32_t& v) {
    // Negative numbers travel as two's complement: -2 is written FE FF FF FF.
    auto u = static_cast<std::uint32_t>(v);
    put(u, 4);
  }
  void f32(float& v) {
    // NaN and infinity fail the message. The four bytes are still appended, but Encode then
    // empties the whole buffer.
    if (!std::isfinite(v)) fail();
    auto u = std::bit_cast<std::uint32_t>(v);
    put(u, 4);
  }
  void flag(bool& v) { out_.push_back(v ? 1 : 0); }
  void str(std::string& v, std::size_t max) {
    // The check must precede the cast: a size of 65537 would wrap to 1 in sixteen bits. The limits
    // in use, 2048 at most, fit.
    if (v.size() > max) return fail();
    auto n = static_cast<std::uint16_t>(v.size());
    u16(n);
    out_.insert(out_.end(), v.begin(), v.end());
  }
  template <class E>
  void enumeration(E& v, E low, E high) {
    auto u = static_cast<std::underlying_type_t<E>>(v);
    if (v < low || v > high) fail();
    // The width follows the enum's underlying type, as in the Reader: RoomError takes two bytes,
    // the other enums one. The branch is constexpr because u8 cannot bind to a 16-bit variable.
    if constexpr (sizeof u == 1)
      u8(u);
    else
      u16(u);
  }
  // Lists: a one-byte count then the items.
  template <class T, class F>
  void list(std::vector<T>& items, std::size_t max, F&& each) {
    if (items.size() > max) return fail();
    auto n = static_cast<std::uint8_t>(items.size());
    u8(n);
    for (auto& item : items) each(item);
  }
  // The Writer keeps no reason, just the fact; the parameter is there so that shared code can call
  // fail on either class.
  void fail(DecodeError = DecodeError::kOversized) { failed_ = true; }
  bool failed() const { return failed_; }

 private:
  void put(std::uint32_t v, int bytes) {
    // Lowest byte first: 0x0102 written with two bytes gives 02, then 01.
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t>& out_;
  bool failed_ = false;
};

// Reads fields, checking each length against what is left; the first
// failure sticks and every later read yields zero values.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  static constexpr bool kReading = true;
  void u8(std::uint8_t& v) { v = static_cast<std::uint8_t>(take(1)); }
  void u16(std::uint16_t& v) { v = static_cast<std::uint16_t>(take(2)); }
  void u32(std::uint32_t& v) { v = take(4); }
  void i32(std::int32_t& v) { v = static_cast<std::int32_t>(take(4)); }
  void f32(float& v) {
    v = std::bit_cast<float>(take(4));
    // A failed take gives zero bits, which is the finite 0.0f, so a truncated float stays
    // kTruncated and is not reported as a bad value.
    if (!std::isfinite(v)) fail(DecodeError::kBadValue), v = 0;
  }
  void flag(bool& v) {
    auto b = take(1);
    // Just 0 and 1 pass, so a flag has one encoding for each value.
    if (b > 1) fail(DecodeError::kBadValue);
    v = b == 1;
  }
  void str(std::string& v, std::size_t max) {
    std::size_t n = take(2);
    if (failed()) return;
    if (n > max) return fail(DecodeError::kOversized);
    // at_ never exceeds the size, so the subtraction cannot wrap. With 10 bytes, at_ at 6 and n of
    // 5, 5 > 4 gives kTruncated and v is left as it was.
    if (n > bytes_.size() - at_) return fail(DecodeError::kTruncated);
    v.assign(reinterpret_cast<const char*>(bytes_.data() + at_), n);
    at_ += n;
  }
  template <class E>
  void enumeration(E& v, E low, E high) {
    using U = std::underlying_type_t<E>;
    U u = static_cast<U>(take(sizeof(U)));
    // Compares the raw number before it becomes an E. A range test is enough only while the enum
    // has no gaps between low and high.
    if (u < static_cast<U>(low) || u > static_cast<U>(high)) fail(DecodeError::kBadValue);
    v = failed() ? low : static_cast<E>(u);
  }
  template <class T, class F>
  void list(std::vector<T>& items, std::size_t max, F&& each) {
    std::size_t n = take(1);
    if (failed()) return;
    if (n > max) return fail(DecodeError::kOversized);
    // Reached only with n within max, so a count byte cannot make the list grow beyond its limit.
    // Items after a failing one keep their defaults.
    items.resize(n);
    for (auto& item : items) {
      each(item);
      if (failed()) return;
    }
  }
  bool failed() const { return error_ != DecodeError::kNone; }
  DecodeError error() const { return error_; }
  bool at_end() const { return at_ == bytes_.size(); }
  void fail(DecodeError e) {
    // Keeps the first error. A truncated RefuseReason reads as 0, below kMissingToken, and the
    // kBadValue that follows must not replace kTruncated.
    if (!failed()) error_ = e;
  }

 private:
  std::uint32_t take(std::size_t n) {
    if (failed()) return 0;
    if (n > bytes_.size() - at_) {
      fail(DecodeError::kTruncated);
      return 0;
    }
    std::uint32_t v = 0;
    // Widened before the shift, because a byte promotes to int and 0x80 shifted by 24 would reach
    // the sign bit.
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(bytes_[at_ + i]) << (8 * i);
    at_ += n;
    return v;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  DecodeError error_ = DecodeError::kNone;
};

template <class Io>
void field(Io& io, Vec3& v) {
  // The comma operator evaluates left to right, so here and below the order of the calls is the
  // order of the bytes. Changing it changes the wire format.
  io.f32(v.x), io.f32(v.y), io.f32(v.z);
}
template <class Io>
void field(Io& io, Quat& q) {
  io.f32(q.x), io.f32(q.y), io.f32(q.z), io.f32(q.w);
}
template <class Io>
void field(Io& io, RoomOptions& o) {
  io.u8(o.max_players);
  io.flag(o.open), io.flag(o.visible), io.flag(o.cleanup_cache_on_leave);
  io.str(o.allowed_uid, kMaxIdentifierBytes);
}
template <class Io>
void field(Io& io, Player& p) {
  io.u32(p.actor), io.str(p.uid, kMaxIdentifierBytes);
}
template <class Io>
void field(Io& io, Arg& arg) {
  // The variant index is the type byte: an int 5 is written 01 05 00 00 00. Reordering the
  // alternatives of Arg would therefore change the protocol.
  std::uint8_t type = static_cast<std::uint8_t>(arg.index());
  io.u8(type);
  if constexpr (Io::kReading) {
    // The Reader first switches arg to the announced alternative, so that the get_if lines below
    // find it and read the value into it. NoValue has no bytes after its type.
    switch (type) {
      case 0: arg = NoValue{}; break;
      case 1: arg = std::int32_t{0}; break;
      case 2: arg = 0.0f; break;
      case 3: arg = std::string(); break;
      default: io.fail(DecodeError::kBadValue); return;
    }
  }
  if (auto* i = std::get_if<std::int32_t>(&arg)) io.i32(*i);
  if (auto* f = std::get_if<float>(&arg)) io.f32(*f);
  if (auto* s = std::get_if<std::string>(&arg)) io.str(*s, kMaxStringArgBytes);
}

template <class Io> void fields(Io& io, Hello& m) {
  io.str(m.token, kMaxTokenBytes), io.str(m.app_id, kMaxIdentifierBytes), io.str(m.game_version, kMaxIdentifierBytes);
}
template <class Io> void fields(Io&, JoinRandom&) {}
template <class Io> void fields(Io& io, CreateRoom& m) { io.str(m.name, kMaxRoomNameWireBytes), field(io, m.options); }
template <class Io> void fields(Io& io, JoinRoom& m) { io.str(m.name, kMaxRoomNameWireBytes); }
template <class Io> void fields(Io& io, JoinOrCreate& m) { io.str(m.name, kMaxRoomNameWireBytes), field(io, m.options); }
template <class Io> void fields(Io&, LeaveRoom&) {}
template <class Io> void fields(Io& io, Instantiate& m) {
  io.u32(m.object_id), io.str(m.template_name, kMaxIdentifierBytes), field(io, m.position), field(io, m.rotation);
}
template <class Io> void fields(Io& io, Rpc& m) {
  io.u32(m.object_id);
  io.enumeration(m.target, Target::kOthers, Target::kAll);
  io.str(m.method, kMaxMethodBytes);
  io.list(m.args, kMaxArgs, [&io](Arg& a) { field(io, a); });
}
template <class Io> void fields(Io& io, Transform& m) {
  io.u32(m.object_id), io.u32(m.sequence), field(io, m.position), field(io, m.rotation);
}
template <class Io> void fields(Io& io, Voice& m) {
  io.u32(m.object_id), io.u32(m.sequence), io.str(m.frame, kMaxVoiceFrameBytes);
}
template <class Io> void fields(Io& io, Welcome& m) { io.str(m.uid, kMaxIdentifierBytes), io.u32(m.rejoin_window_ms); }
template <class Io> void fields(Io& io, Refused& m) {
  io.enumeration(m.reason, RefuseReason::kMissingToken, RefuseReason::kServerFull);
  io.str(m.message, kMaxMessageTextBytes);
}
template <class Io> void fields(Io& io, Joined& m) {
  // The room name has the strict 64-byte limit here, while the requests above allow 255.
  io.str(m.room, kMaxRoomNameBytes), io.u32(m.actor);
  io.list(m.players, kMaxPlayers, [&io](Player& p) { field(io, p); });
  io.u16(m.cached_objects);
}
template <class Io> void fields(Io& io, OperationFailed& m) {
  io.enumeration(m.operation, Operation::kJoinRandom, Operation::kRejoin);
  io.enumeration(m.code, RoomError::kNoMatch, RoomError::kNoSeat);
  io.str(m.message, kMaxMessageTextBytes);
}
template <class Io> void fields(Io& io, PlayerJoined& m) { field(io, m.player); }
template <class Io> void fields(Io& io, PlayerLeft& m) { io.u32(m.actor); }
// Events nest the request's own fields after the stamp, so a change to Instantiate's layout
// changes this message too.
template <class Io> void fields(Io& io, Instantiated& m) { io.u32(m.owner), fields(io, m.object); }
template <class Io> void fields(Io& io, Destroyed& m) { io.u32(m.object_id); }
template <class Io> void fields(Io& io, RpcEvent& m) {
  io.u32(m.sender), io.str(m.sender_uid, kMaxIdentifierBytes), fields(io, m.rpc);
}
template <class Io> void fields(Io& io, TransformEvent& m) { io.u32(m.sender), fields(io, m.state); }
template <class Io> void fields(Io& io, VoiceEvent& m) { io.u32(m.sender), fields(io, m.voice); }
template <class Io> void fields(Io&, Left&) {}
template <class Io> void fields(Io& io, Rejoin& m) { io.str(m.room, kMaxRoomNameWireBytes); }
template <class Io> void fields(Io& io, PlayerSuspended& m) { io.u32(m.actor); }
template <class Io> void fields(Io& io, PlayerResumed& m) { io.u32(m.actor); }

// The kind byte of each alternative of Message, in the variant's order.
constexpr Kind kKinds[] = {Kind::kHello,        Kind::kJoinRandom,      Kind::kCreateRoom,   Kind::kJoinRoom,
                           Kind::kJoinOrCreate, Kind::kLeaveRoom,       Kind::kInstantiate,  Kind::kRpc,
                           Kind::kTransform,    Kind::kVoice,           Kind::kWelcome,      Kind::kRefused,
                           Kind::kJoined,       Kind::kOperationFailed, Kind::kPlayerJoined, Kind::kPlayerLeft,
                           Kind::kInstantiated, Kind::kDestroyed,       Kind::kRpcEvent,     Kind::kTransformEvent,
                           Kind::kVoiceEvent,   Kind::kLeft,            Kind::kRejoin,       Kind::kPlayerSuspended,
                           Kind::kPlayerResumed};
// Checks the count alone; the order must be kept in step with Message by hand. Rejoin, kind 11,
// stands at index 22 for that reason.
static_assert(std::size(kKinds) == std::variant_size_v<Message>);

// Walks kKinds at compile-time indices, since emplace needs a constant. False means that no kind
// matched; true means only that the fields were tried, so the caller must still ask the reader for
// failures.
template <std::size_t I = 0>
bool decode_kind(Kind kind, Reader& reader, Message& out) {
  if constexpr (I == std::variant_size_v<Message>) {
    return false;
  } else {
    if (kKinds[I] != kind) return decode_kind<I + 1>(kind, reader, out);
    fields(reader, out.emplace<I>());
    return true;
  }
}

}  // namespace

std::string_view DecodeErrorName(DecodeError error) {
  switch (error) {
    case DecodeError::kNone: return "none";
    case DecodeError::kTruncated: return "truncated";
    case DecodeError::kOversized: return "oversized";
    case DecodeError::kUnknownVersion: return "unknown_version";
    case DecodeError::kUnknownKind: return "unknown_kind";
    case DecodeError::kBadValue: return "bad_value";
    case DecodeError::kTrailingBytes: return "trailing_bytes";
  }
  // Reached for a value outside the enumerators; the switch has no default.
  return "unknown";
}

Decoded Decode(std::span<const std::uint8_t> bytes) {
  Decoded d;
  if (bytes.size() > kMaxMessageBytes) {
    d.error = DecodeError::kOversized;
    return d;
  }
  // Two bytes are a complete message for kinds without fields, such as JoinRandom.
  if (bytes.size() < 2) {
    d.error = DecodeError::kTruncated;
    return d;
  }
  if (bytes[0] != kVersion) {
    d.error = DecodeError::kUnknownVersion;
    return d;
  }
  Reader reader(bytes.subspan(2));
  if (!decode_kind(static_cast<Kind>(bytes[1]), reader, d.message)) {
    d.error = DecodeError::kUnknownKind;
  } else if (reader.failed()) {
    // Asked before at_end, because a failed read usually leaves bytes behind and would otherwise
    // be reported as trailing ones.
    d.error = reader.error();
  } else if (!reader.at_end()) {
    d.error = DecodeError::kTrailingBytes;
  }
  // Drops half-filled fields: after an error the message is a default Hello, so callers must test
  // ok() before they look at it.
  if (!d.ok()) d.message = Message{};
  return d;
}

Kind KindOf(const Message& message) { return kKinds[message.index()]; }

Channel ChannelOf(const Message& message) {
  if (std::holds_alternative<Transform>(message) || std::holds_alternative<TransformEvent>(message)) return kState;
  if (std::holds_alternative<Voice>(message) || std::holds_alternative<VoiceEvent>(message)) return kVoice;
  // Whatever is not named above goes out reliable and ordered, a newly added message type
  // included.
  return kReliable;
}

bool Encode(const Message& message, std::vector<std::uint8_t>& out) {
  out.clear();
  out.push_back(kVersion);
  out.push_back(static_cast<std::uint8_t>(KindOf(message)));
  Writer writer(out);
  // The writer only reads the fields; the shared Fields() functions take them by reference.
  std::visit([&writer](const auto& m) { fields(writer, const_cast<std::remove_cvref_t<decltype(m)>&>(m)); },
             message);
  // Fields within their own limits can still add up to too much: four full string arguments take 4
  // * (1 + 2 + 1024) = 4108 bytes, over the 4096 allowed.
  if (writer.failed() || out.size() > kMaxMessageBytes) {
    out.clear();
    return false;
  }
  return true;
}

// Empty is unambiguous as a failure, since an encoded message has at least its two header bytes.
std::vector<std::uint8_t> Encode(const Message& message) {
  std::vector<std::uint8_t> out;
  if (!Encode(message, out)) out.clear();
  return out;
}

// Encode and Decode do not call this, so a decoded room name may still be empty, longer than 64
// bytes or hold other characters.
bool IsValidRoomName(std::string_view name) {
  if (name.empty() || name.size() > kMaxRoomNameBytes) return false;
  for (char c : name) {
    // Explicit ranges keep the test independent of the locale, and bytes of multi-byte UTF-8
    // characters fail it.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace net::wire
