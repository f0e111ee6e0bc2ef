/*
 * Stands in for Google during development by issuing ID tokens signed with a local RSA key. The
 * constructor loads the key or creates it, register_with() gives the public half to the verifier,
 * and issue() signs with the private half. Registration has to come before tokens are verified,
 * since the verifier finds the key by kKeyId.
 */
#include "server/auth/dev_google.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "server/auth/google_verifier.h"
#include "server/tokens/base64url.h"
#include "server/tokens/random_id.h"

namespace vorkan::server {
namespace {

// Returns the number as big-endian bytes without leading zeros, so 65537 becomes the three bytes
// 01 00 01. The result is empty when the key lacks the parameter.
std::string bignum_param(EVP_PKEY* key, const char* name) {
  BIGNUM* bn = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) return {};
  std::string out(static_cast<std::size_t>(BN_num_bytes(bn)), '\0');
  BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
  BN_free(bn);
  return out;
}

}  // namespace

DevGoogleIssuer::DevGoogleIssuer(const std::string& data_dir, std::string audience) : audience_(std::move(audience)) {
  auto file = (std::filesystem::path(data_dir) / "dev-google-key.pem").string();
  EVP_PKEY* key = nullptr;
  if (FILE* in = std::fopen(file.c_str(), "rb")) {
    key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
    std::fclose(in);
    // A file that opens but holds no readable key stops the start instead of being overwritten.
    if (!key) throw std::runtime_error("the development Google key is damaged: " + file);
  } else {
    key = EVP_RSA_gen(2048);
    if (!key) throw std::runtime_error("cannot generate the development Google key");
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
      EVP_PKEY_free(key);
      throw std::runtime_error("cannot write " + file);
    }
    ::fchmod(fileno(out), 0600);
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
  }
  // From here the shared pointer owns the key and frees it with EVP_PKEY_free.
  key_.reset(key, EVP_PKEY_free);
}

void DevGoogleIssuer::register_with(GoogleVerifier& verifier) const {
  verifier.add_rsa_key(kKeyId, bignum_param(key_.get(), OSSL_PKEY_PARAM_RSA_N),
                       bignum_param(key_.get(), OSSL_PKEY_PARAM_RSA_E));
}

std::string DevGoogleIssuer::issue(const std::string& email, std::int64_t now) const {
  nlohmann::json header = {{"alg", "RS256"}, {"kid", kKeyId}, {"typ", "JWT"}};
  // sub is derived from the email alone, so the same address gets the same subject each time and
  // leads back to the same account.
  nlohmann::json payload = {{"iss", "https://accounts.google.com"},
                            {"aud", audience_},
                            {"sub", "dev-" + secret_digest(email).substr(0, 21)},
                            {"email", email},
                            {"email_verified", true},
                            {"iat", now},
                            {"exp", now + 3600}};
  std::string input = base64url_encode(header.dump()) + "." + base64url_encode(payload.dump());
  // Room to spare: a 2048-bit key gives a 256-byte signature. EVP_DigestSign sets length to the
  // real size, and the string is cut to it before encoding.
  std::string signature(512, '\0');
  std::size_t length = signature.size();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key_.get()) == 1 &&
            EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                           reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) return {};
  signature.resize(length);
  return input + "." + base64url_encode(signature);
}

}  // namespace vorkan::server
