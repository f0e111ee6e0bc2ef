/*
 * Draws random bytes from libsodium for ids and secrets and writes them as base64url text; a
 * secret's hash is unkeyed, so equal secrets give equal digests.
 */
#include "server/tokens/random_id.h"

#include <sodium.h>

#include "server/tokens/base64url.h"

namespace vorkan::server {

std::string random_uid() {
  // 21 bytes divide by three, so the text needs no padding.
  std::string bytes(21, '\0');
  randombytes_buf(bytes.data(), bytes.size());
  return base64url_encode(bytes);
}

std::string random_secret() {
  std::string bytes(32, '\0');
  randombytes_buf(bytes.data(), bytes.size());
  return base64url_encode(bytes);
}

std::string secret_digest(const std::string& secret) {
  unsigned char hash[32];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nullptr, 0);
  char hex[2 * sizeof hash + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  return hex;
}

}  // namespace vorkan::server
