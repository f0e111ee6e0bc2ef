#include "server/store/checksum.h"

#include <sodium.h>

#include <cstdint>
#include <cstring>

namespace vorkan::server {
namespace {

// Fixed, so that a checksum means the same in every process; this is a check
// against damage, not an authentication.
constexpr unsigned char kKey[crypto_shorthash_KEYBYTES] = {'v', 'o', 'r', 'k', 'a', 'n', '-', 'd',
                                                           'o', 'c', '-', 's', 'u', 'm', '-', '1'};

}  // namespace

long long document_checksum(std::string_view text) {
  unsigned char out[crypto_shorthash_BYTES];
  crypto_shorthash(out, reinterpret_cast<const unsigned char*>(text.data()), text.size(), kKey);
  std::int64_t value = 0;
  std::memcpy(&value, out, sizeof value);
  return value;
}

}  // namespace vorkan::server
