/*
 * Checks the wire format from both ends. Messages made by the writer must come back equal from the
 * reader, and altered or cut copies of them must be refused with a particular error. Shapes the
 * writer will not produce are built byte by byte with a small builder, so that the reader's limits
 * are tested without relying on the writer's. The remaining tests cover the choice of channel and
 * the rule for room names.
 */
#include "platform/net/protocol.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace net::wire {
namespace {

// Must hold one message for each alternative of Message. The round trip test compares the sizes,
// so a new alternative fails there until it is added here, and the truncation test then covers it
// too.
std::vector<Message> OneOfEach() {
  return {
      Hello{"header.payload.signature", "vorkan", "1.0"},
      JoinRandom{},
      CreateRoom{"", {2, true, true, true}},
      JoinRoom{"uid-123"},
      JoinOrCreate{"uid-123", {2, true, false, true, "uid-456"}},
      LeaveRoom{},
      Instantiate{1001, "Character", {0.4f, 0.15f, 0}, {0, 0, 0, 1}},
      Rpc{1001, Target::kAll, "DubegTest", {NoValue{}, std::int32_t{-3}, 1.5f, std::string("{\"Id\":\"x\"}")}},
      Transform{1001, 42, {1, 2, 3}, {0.1f, 0.2f, 0.3f, 0.9f}},
      Voice{1001, 7, std::string(60, '\x01')},
      Welcome{"uid-123", 10000},
      Refused{RefuseReason::kExpiredToken, "The ID token has expired."},
      Joined{"room", 2, {{1, "a"}, {2, "b"}}, 1},
      OperationFailed{Operation::kCreateRoom, RoomError::kNameTaken, "taken"},
      PlayerJoined{{2, "b"}},
      PlayerLeft{2},
      Instantiated{1, Instantiate{1001, "Character", {}, {}}},
      Destroyed{1001},
      RpcEvent{2, "b", Rpc{1001, Target::kOthers, "resend", {}}},
      TransformEvent{1, Transform{1001, 3, {}, {}}},
      VoiceEvent{1, Voice{1001, 3, "opus"}},
      Left{},
      Rejoin{"room"},
      PlayerSuspended{2},
      PlayerResumed{2},
  };
}

// Datagrams spelled out byte by byte: the shapes the writer refuses to make.
class RawDatagram {
 public:
  // Begins with the two header bytes, version then kind, so calls that follow append from offset
  // 2.
  explicit RawDatagram(Kind kind) : bytes_{kVersion, static_cast<std::uint8_t>(kind)} {}
  RawDatagram& u8(std::uint8_t v) { return bytes_.push_back(v), *this; }
  // Low byte first: 0x0102 is appended as 02 01. u32 builds on this with its low half first, so
  // 0x01020304 becomes 04 03 02 01.
  RawDatagram& u16(std::uint16_t v) { return u8(v & 0xff).u8(v >> 8); }
  RawDatagram& u32(std::uint32_t v) { return u16(v & 0xffff).u16(v >> 16); }
  // A string whose length field says `length`; `bytes` of it follow.
  RawDatagram& str(std::uint16_t length, std::size_t bytes, char fill = 'x') {
    // The length field and the number of bytes that follow are independent, so a case can claim
    // 1000 bytes and supply 10.
    u16(length);
    bytes_.insert(bytes_.end(), bytes, static_cast<std::uint8_t>(fill));
    return *this;
  }
  // The honest form, with a length that matches its bytes. The field has 16 bits, so this holds
  // for lengths up to 65535.
  RawDatagram& str(std::size_t length) { return str(static_cast<std::uint16_t>(length), length); }
  std::vector<std::uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

TEST(ProtocolTest, EveryMessageDecodesToWhatWasEncoded) {
  auto messages = OneOfEach();
  ASSERT_EQ(messages.size(), std::variant_size_v<Message>);
  for (const auto& m : messages) {
    auto bytes = Encode(m);
    EXPECT_EQ(bytes[0], kVersion);
    EXPECT_EQ(bytes[1], static_cast<std::uint8_t>(KindOf(m)));
    auto d = Decode(bytes);
    ASSERT_TRUE(d.ok()) << "kind " << int(bytes[1]) << ": " << DecodeErrorName(d.error);
    EXPECT_EQ(d.message, m) << "kind " << int(bytes[1]);
  }
}

TEST(ProtocolTest, EveryTruncationAndEveryExtraByteIsRefused) {
  for (const auto& m : OneOfEach()) {
    auto bytes = Encode(m);
    // Cuts at every length from 0 to one byte short, which includes an empty datagram and one that
    // ends inside the header. Each must be reported as truncated, not as a bad value.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      auto d = Decode(std::span<const std::uint8_t>(bytes.data(), n));
      EXPECT_EQ(d.error, DecodeError::kTruncated) << "kind " << int(bytes[1]) << " cut to " << n;
    }
    bytes.push_back(0);
    EXPECT_EQ(Decode(bytes).error, DecodeError::kTrailingBytes) << "kind " << int(bytes[1]);
  }
}

TEST(ProtocolTest, HeadersAndValuesOutOfRangeAreRefused) {
  auto hello = Encode(Hello{"t", "vorkan", "1.0"});
  auto rpc = Encode(Rpc{1001, Target::kOthers, "Harp", {std::int32_t{1}}});
  auto create = Encode(CreateRoom{"r", {2, true, true, true}});
  auto transform = Encode(Transform{1, 1, {1, 2, 3}, {}});
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    DecodeError error;
  };
  // Takes the datagram by value, so each case changes one byte of a fresh copy and the valid
  // original stays as it was for the next case.
  auto with = [](std::vector<std::uint8_t> b, std::size_t at, std::uint8_t value) {
    b[at] = value;
    return b;
  };
  auto nan = std::numeric_limits<float>::quiet_NaN();
  auto bad_float = Encode(Transform{1, 1, {}, {}});
  std::uint32_t nan_bits = std::bit_cast<std::uint32_t>(nan);
  // Skips the two header bytes and two four-byte integers, so the NaN lands in bytes 10 to 13, the
  // first position coordinate, low byte first.
  for (int i = 0; i < 4; ++i) bad_float[2 + 8 + i] = static_cast<std::uint8_t>(nan_bits >> (8 * i));
  // Offsets follow the layout. Byte 0 is the version and byte 1 the kind. The RPC target is byte
  // 6, after the header and the four-byte id. The argument's type is the fifth byte from the end,
  // because a four-byte integer follows it.
  const Case cases[] = {
      {"another version", with(hello, 0, kVersion + 1), DecodeError::kUnknownVersion},
      {"the version before invitation rooms", with(hello, 0, kVersion - 1), DecodeError::kUnknownVersion},
      {"the version before the rejoin", with(hello, 0, kVersion - 2), DecodeError::kUnknownVersion},
      {"an unknown kind", with(hello, 1, 99), DecodeError::kUnknownKind},
      // The last flag stands before the allowed uid's two length bytes.
      {"a flag of 2", with(create, create.size() - 3, 2), DecodeError::kBadValue},
      {"an RPC target of 5", with(rpc, 6, 5), DecodeError::kBadValue},
      {"an argument type of 9", with(rpc, rpc.size() - 5, 9), DecodeError::kBadValue},
      {"a NaN position", bad_float, DecodeError::kBadValue},
      {"a datagram over the limit", std::vector<std::uint8_t>(kMaxMessageBytes + 1, 1), DecodeError::kOversized},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes).error, c.error) << c.what;
  // The counterpart to the NaN case: a transform with finite numbers is accepted.
  EXPECT_TRUE(Decode(transform).ok());
}

TEST(ProtocolTest, TheWriterRefusesWhatTheReaderWouldRefuseInsteadOfSendingItMalformed) {
  struct Case {
    const char* what;
    Message message;
  };
  std::vector<Arg> too_many(kMaxArgs + 1, std::int32_t{1});
  // As many arguments as are allowed, each string exactly at its limit, so that only the total
  // size can be the reason for the refusal.
  std::vector<Arg> eight_long(kMaxArgs, std::string(kMaxStringArgBytes, 's'));
  // Two cases guard against a length that is narrowed before it is checked: 256 arguments would
  // become 0 in a one-byte count, and 65539 bytes would become 3 in a two-byte length. Both would
  // then look acceptable while the datagram was malformed.
  const Case cases[] = {
      {"a long method name", Rpc{1, Target::kOthers, std::string(kMaxMethodBytes + 1, 'm'), {}}},
      {"too many arguments", Rpc{1, Target::kOthers, "m", too_many}},
      {"a list past a one-byte count", Rpc{1, Target::kOthers, "m", std::vector<Arg>(256, NoValue{})}},
      {"a long string argument", Rpc{1, Target::kOthers, "m", {std::string(kMaxStringArgBytes + 1, 's')}}},
      {"a string past a two-byte length", Rpc{1, Target::kOthers, "m", {std::string(65536 + 3, 's')}}},
      {"a datagram over 4 KB of fields each in its limit", Rpc{1, Target::kOthers, "m", eight_long}},
      {"a long voice frame", Voice{1, 1, std::string(kMaxVoiceFrameBytes + 1, 'v')}},
      {"a long app id", Hello{"t", std::string(kMaxIdentifierBytes + 1, 'a'), "1"}},
      {"a long token", Hello{std::string(kMaxTokenBytes + 1, 't'), "vorkan", "1"}},
      {"a long allowed uid", CreateRoom{"r", {2, true, false, true, std::string(kMaxIdentifierBytes + 1, 'u')}}},
      {"three players", Joined{"r", 1, {{1, "a"}, {2, "b"}, {3, "c"}}}},
      {"a NaN position", Transform{1, 1, {std::numeric_limits<float>::quiet_NaN(), 0, 0}, {}}},
      {"an unknown refusal", Refused{static_cast<RefuseReason>(99), "x"}},
  };
  for (const auto& c : cases) {
    // Starts with bytes in it to show that a refused Encode empties the buffer, so a caller cannot
    // send what was left from an earlier message.
    std::vector<std::uint8_t> out{1, 2, 3};
    EXPECT_FALSE(Encode(c.message, out)) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
    EXPECT_TRUE(Encode(c.message).empty()) << c.what;
  }
}

TEST(ProtocolTest, TheReaderRefusesStringsAndListsOverTheirLimits) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    DecodeError error;
  };
  // The chained calls return a reference to the temporary builder; the move hands its bytes to the
  // returned object instead of copying them. Each call gives a new datagram that stops after the
  // id and target.
  auto rpc = [] { return std::move(RawDatagram(Kind::kRpc).u32(1).u8(0)); };
  // The expected error shows which check comes first. A length of 1000 is within the string limit,
  // so 10 bytes behind it mean truncated. A length of 65535 is over the limit and is reported as
  // oversized although nothing follows it.
  const Case cases[] = {
      {"a long method name", rpc().str(kMaxMethodBytes + 1).u8(0).bytes(), DecodeError::kOversized},
      {"too many arguments", [&] {
         auto d = rpc().str(1).u8(kMaxArgs + 1);
         // Runs kMaxArgs + 1 times, so the arguments really present match the count and the
         // datagram cannot be refused for being short.
         for (std::size_t i = 0; i <= kMaxArgs; ++i) d.u8(1).u32(7);
         return d.bytes();
       }(), DecodeError::kOversized},
      {"a count of 255 with nothing behind it", rpc().str(1).u8(255).bytes(), DecodeError::kOversized},
      {"a long string argument", rpc().str(1).u8(1).u8(3).str(kMaxStringArgBytes + 1).bytes(), DecodeError::kOversized},
      {"a string length past the datagram", rpc().str(1).u8(1).u8(3).str(1000, 10).bytes(), DecodeError::kTruncated},
      {"a string length of 65535", rpc().str(1).u8(1).u8(3).str(65535, 0).bytes(), DecodeError::kOversized},
      {"a long voice frame", RawDatagram(Kind::kVoice).u32(1).u32(1).str(kMaxVoiceFrameBytes + 1).bytes(),
       DecodeError::kOversized},
      {"a long token", RawDatagram(Kind::kHello).str(kMaxTokenBytes + 1).str(6).str(1).bytes(), DecodeError::kOversized},
      {"a long app id", RawDatagram(Kind::kHello).str(1).str(kMaxIdentifierBytes + 1).str(1).bytes(),
       DecodeError::kOversized},
      {"three players", [] {
         auto d = RawDatagram(Kind::kJoined).str(1).u32(1).u8(3);
         // All three players are written out, with ids 1 to 3 and one-byte names, so the refusal
         // comes from the count and not from missing data.
         for (std::uint32_t a = 1; a <= 3; ++a) d.u32(a).str(1);
         return d.u16(0).bytes();
       }(), DecodeError::kOversized},
      {"a long allowed uid",
       RawDatagram(Kind::kJoinOrCreate).str(1).u8(2).u8(1).u8(0).u8(1).str(kMaxIdentifierBytes + 1).bytes(),
       DecodeError::kOversized},
      {"a long rejoin room name", RawDatagram(Kind::kRejoin).str(kMaxRoomNameWireBytes + 1).bytes(),
       DecodeError::kOversized},
      {"an unknown operation", RawDatagram(Kind::kOperationFailed).u8(9).u16(1).str(1).bytes(), DecodeError::kBadValue},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes).error, c.error) << c.what;
}

TEST(ProtocolTest, ChannelsFollowTheKindOfTraffic) {
  // Default-constructed messages are enough, since the channel depends on the kind and not on the
  // contents.
  EXPECT_EQ(ChannelOf(Rpc{}), kReliable);
  EXPECT_EQ(ChannelOf(JoinOrCreate{}), kReliable);
  EXPECT_EQ(ChannelOf(Transform{}), kState);
  EXPECT_EQ(ChannelOf(TransformEvent{}), kState);
  EXPECT_EQ(ChannelOf(Voice{}), kVoice);
  EXPECT_EQ(ChannelOf(VoiceEvent{}), kVoice);
}

TEST(ProtocolTest, RoomNamesAreShortAndPlain) {
  EXPECT_TRUE(IsValidRoomName("123456"));
  EXPECT_TRUE(IsValidRoomName("aZ_-9"));
  // The limit is inclusive: a name of exactly kMaxRoomNameBytes passes and one byte more fails.
  EXPECT_TRUE(IsValidRoomName(std::string(kMaxRoomNameBytes, 'x')));
  EXPECT_FALSE(IsValidRoomName(""));
  EXPECT_FALSE(IsValidRoomName(std::string(kMaxRoomNameBytes + 1, 'x')));
  EXPECT_FALSE(IsValidRoomName("a b"));
  EXPECT_FALSE(IsValidRoomName("a/b"));
  // Bytes outside ASCII are refused.
  EXPECT_FALSE(IsValidRoomName("\xd8\xa7"));
}

}  // namespace
}  // namespace net::wire
