#pragma once
// Checks the account server's ID tokens with its public key only: the
// EdDSA JWT header, the Ed25519 signature, the expiry, the issuer and the
// audience.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/net/protocol.h"
#include "server/tokens/signed_token.h"

namespace vorkan::relay {

class TokenVerifier {
 public:
  using PublicKey = server::TokenPublicKey;

  // `issuer`: the "iss" a token must carry; `audiences`: the "aud" values
  // accepted (a token must carry one of them).
  TokenVerifier(const PublicKey& key, std::string issuer, std::vector<std::string> audiences);

  // Reads a public key file (one line, base64url of the 32-byte key); throws when unusable.
  static PublicKey read_public_key_file(const std::string& file);
  // Decodes a base64url public key; throws when it is not 32 bytes.
  static PublicKey decode_public_key(std::string_view base64url);

  // The verified uid, or why the token is refused.
  std::variant<std::string, net::wire::RefuseReason> verify(std::string_view token, std::int64_t now) const;

 private:
  PublicKey key_;
  std::string issuer_;
  std::vector<std::string> audiences_;
};

}  // namespace vorkan::relay
