#pragma once
#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorkan::server {

// What an ID token says about its holder.
struct TokenClaims {
  std::string uid;
  std::string email;
  std::string provider;  // "Vorkan" or "Google"
  std::int64_t issued_at = 0;
  std::int64_t expires_at = 0;
};

// Signs and checks ID tokens: JWTs with alg "EdDSA" (Ed25519), payload
// {"iss":"vorkan","aud":"vorkan","sub":uid,"email","provider","iat","exp"}.
class IdTokenSigner {
 public:
  // A signer with a fresh key pair.
  IdTokenSigner();
  // A signer from a 64-byte libsodium secret key.
  explicit IdTokenSigner(const std::array<unsigned char, crypto_sign_SECRETKEYBYTES>& secret_key);

  // Loads the key from data_dir/id-token-signing.key, creating it when missing,
  // and writes the public key (base64url, one line) to data_dir/id-token-public.key.
  static IdTokenSigner load_or_create(const std::string& data_dir);
  // Loads the key from a file of the same form; throws when it is missing or damaged.
  static IdTokenSigner load(const std::string& key_file);
  // The signer of a secret key as secret_text() gives it; nullopt when damaged.
  static std::optional<IdTokenSigner> from_secret_text(std::string_view text);

  // The secret key as URL-safe base64 (the key file's content).
  std::string secret_text() const;
  // Writes the public key (base64url, one line) to dir/id-token-public.key,
  // where relays and tools on this machine read it.
  void write_public_key(const std::string& dir) const;

  // The signed token for these claims.
  std::string sign(const TokenClaims& claims) const;
  // The claims of a token signed by this key, issued by and for "vorkan" and
  // not expired at `now`; nullopt otherwise.
  std::optional<TokenClaims> verify(std::string_view token, std::int64_t now) const;
  // The public key as URL-safe base64.
  std::string public_key_base64url() const;

 private:
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_{};
};

}  // namespace vorkan::server
