// Feeds arbitrary bytes to the relay protocol's reader and checks, besides
// the absence of crashes and sanitizer reports, that every datagram that
// decodes encodes back to the same bytes (the reader accepts one spelling of
// each message, so nothing can hide in alternative encodings).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/net/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto decoded = net::wire::Decode(std::span<const std::uint8_t>(data, size));
  if (!decoded.ok()) return 0;
  auto again = net::wire::Encode(decoded.message);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  return 0;
}
