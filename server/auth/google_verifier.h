#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace vorkan::server {

// Who a verified Google ID token names.
struct GoogleIdentity {
  std::string subject;
  std::string email;
};

// Checks Google ID tokens (RS256 JWTs): the signature against a known key by
// "kid", the issuer, the audience and the expiry.
class GoogleVerifier {
 public:
  explicit GoogleVerifier(std::string audience);
  ~GoogleVerifier();

  // Adds the RSA keys of a JWKS document; false when it holds none usable.
  bool add_jwks(std::string_view jwks_text);
  // Adds one RSA public key from its big-endian modulus and exponent.
  bool add_rsa_key(const std::string& kid, std::string_view modulus, std::string_view exponent);
  // The identity of a valid token at `now`; nullopt otherwise.
  std::optional<GoogleIdentity> verify(std::string_view token, std::int64_t now) const;
  // True when at least one key is known.
  bool has_keys() const { return !keys_.empty(); }

 private:
  std::string audience_;
  std::map<std::string, std::shared_ptr<EVP_PKEY>> keys_;
};

}  // namespace vorkan::server
