// Builds messages of any shape from the fuzzer's bytes (strings up to 70,000
// bytes, lists up to 300 items, any float bits, any enum value) and checks
// that the writer never produces a datagram the reader refuses: Encode either
// refuses the message (and leaves nothing) or writes one that decodes back to
// the same message.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/net/protocol.h"

namespace wire = net::wire;

namespace {

std::string Text(FuzzedDataProvider& in) {
  auto size = in.ConsumeIntegralInRange<std::size_t>(0, 70000);
  return std::string(size, static_cast<char>(in.ConsumeIntegral<std::uint8_t>()));
}

float AnyFloat(FuzzedDataProvider& in) { return std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>()); }

wire::Arg AnyArg(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return wire::NoValue{};
    case 1: return in.ConsumeIntegral<std::int32_t>();
    case 2: return AnyFloat(in);
    default: return Text(in);
  }
}

wire::Message AnyMessage(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0: return wire::Hello{Text(in), Text(in), Text(in)};
    case 1: {
      wire::Rpc rpc{in.ConsumeIntegral<std::uint32_t>(), static_cast<wire::Target>(in.ConsumeIntegral<std::uint8_t>()),
                    Text(in), {}};
      rpc.args.resize(in.ConsumeIntegralInRange<std::size_t>(0, 300));
      for (auto& a : rpc.args) a = AnyArg(in);
      return rpc;
    }
    case 2: {
      wire::Joined joined{Text(in), in.ConsumeIntegral<std::uint32_t>(), {}, in.ConsumeIntegral<std::uint16_t>()};
      joined.players.resize(in.ConsumeIntegralInRange<std::size_t>(0, 300));
      for (auto& p : joined.players) p = {in.ConsumeIntegral<std::uint32_t>(), Text(in)};
      return joined;
    }
    case 3: return wire::Voice{in.ConsumeIntegral<std::uint32_t>(), in.ConsumeIntegral<std::uint32_t>(), Text(in)};
    case 4:
      return wire::Transform{in.ConsumeIntegral<std::uint32_t>(), in.ConsumeIntegral<std::uint32_t>(),
                             {AnyFloat(in), AnyFloat(in), AnyFloat(in)},
                             {AnyFloat(in), AnyFloat(in), AnyFloat(in), AnyFloat(in)}};
    case 5:
      return wire::OperationFailed{static_cast<wire::Operation>(in.ConsumeIntegral<std::uint8_t>()),
                                   static_cast<wire::RoomError>(in.ConsumeIntegral<std::uint16_t>()), Text(in)};
    default: return wire::Rejoin{Text(in)};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  auto message = AnyMessage(in);
  std::vector<std::uint8_t> out{1};
  if (!wire::Encode(message, out)) {
    if (!out.empty()) std::abort();
    return 0;
  }
  auto decoded = wire::Decode(out);
  if (!decoded.ok() || !(decoded.message == message)) std::abort();
  return 0;
}
