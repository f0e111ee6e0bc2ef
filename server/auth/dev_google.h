#pragma once
#include <cstdint>
#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

namespace vorkan::server {

class GoogleVerifier;

// A local stand-in for Google's token issuer, for local play and tests: an
// RSA key kept in the data folder that signs Google-style ID tokens.
class DevGoogleIssuer {
 public:
  static constexpr const char* kKeyId = "vorkan-dev";

  // Loads data_dir/dev-google-key.pem, creating it when missing; throws on failure.
  DevGoogleIssuer(const std::string& data_dir, std::string audience);

  // Teaches verifier the issuer's public key.
  void register_with(GoogleVerifier& verifier) const;
  // A token for email, valid for an hour from now; the subject follows from the address.
  std::string issue(const std::string& email, std::int64_t now) const;

 private:
  std::shared_ptr<EVP_PKEY> key_;
  std::string audience_;
};

}  // namespace vorkan::server
