#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/clock/wall_clock.h"
#include "server/tokens/id_token.h"

namespace vorkan::server {

// Who sent a request, from its Authorization header.
struct Identity {
  enum Kind { Missing, Invalid, Player, Admin } kind = Missing;
  TokenClaims claims;  // for Player
};

// Checks "Bearer <ID token>" and "Admin <key>" headers. Verified tokens are
// remembered per thread so the hot path skips the signature check.
class Authenticator {
 public:
  // admin_key empty: no admin access at all; clock decides which tokens have expired.
  Authenticator(const IdTokenSigner& signer, std::string admin_key, const WallClock& clock = system_wall_clock());

  // The identity behind an Authorization header value.
  Identity identify(std::string_view authorization) const;

 private:
  const IdTokenSigner& signer_;
  const WallClock& clock_;
  std::string admin_key_digest_;  // empty when no admin key
  std::uint64_t instance_;
};

// Reads an admin key from a file (surrounding white space dropped); throws when unreadable or empty.
std::string read_admin_key_file(const std::string& file);

}  // namespace vorkan::server
