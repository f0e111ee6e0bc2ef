#include "server/store/checksum.h"

#include <sodium.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace vorkan::server {
namespace {

// Fixed, so that a checksum means the same in every process; this is a check
// against damage, not an authentication.
constexpr unsigned char kKey[crypto_shorthash_KEYBYTES] = {'v', 'o', 'r', 'k', 'a', 'n', '-', 'd',
                                                           'o', 'c', '-', 's', 'u', 'm', '-', '1'};

long long siphash(std::string_view bytes) {
  unsigned char out[crypto_shorthash_BYTES];
  crypto_shorthash(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), kKey);
  std::int64_t value = 0;
  std::memcpy(&value, out, sizeof value);
  return value;
}

}  // namespace

long long document_checksum(std::string_view text) { return siphash(text); }

long long row_checksum(std::initializer_list<std::string_view> fields) {
  std::string encoded;
  for (std::string_view field : fields) {
    // Eight bytes of length, least significant first, then the bytes.
    std::uint64_t size = field.size();
    for (int i = 0; i < 8; ++i) encoded += static_cast<char>((size >> (8 * i)) & 0xff);
    encoded += field;
  }
  return siphash(encoded);
}

}  // namespace vorkan::server
