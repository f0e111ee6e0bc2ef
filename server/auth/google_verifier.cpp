/*
 * Turns RSA keys into OpenSSL objects held by key id, then checks signed tokens against them. Keys
 * enter through add_jwks or add_rsa_key, and verify picks one by the token header's "kid", so it
 * refuses every token until a key is added. The signature is checked before the payload is parsed,
 * and the claims come last. keys_ has no lock, so adding keys must not overlap a verify on another
 * thread.
 */
#include "server/auth/google_verifier.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <nlohmann/json.hpp>

#include "server/tokens/base64url.h"

namespace vorkan::server {
namespace {

// Builds a public key from raw big-endian bytes, or gives null when a step fails. The steps are
// chained with && so that the first failure skips the rest and all paths meet at the same frees.
std::shared_ptr<EVP_PKEY> rsa_public_key(std::string_view n, std::string_view e) {
  BIGNUM* bn_n = BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()), static_cast<int>(n.size()), nullptr);
  BIGNUM* bn_e = BN_bin2bn(reinterpret_cast<const unsigned char*>(e.data()), static_cast<int>(e.size()), nullptr);
  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  EVP_PKEY_CTX* ctx = nullptr;
  EVP_PKEY* key = nullptr;
  // The builder refers to the two numbers until OSSL_PARAM_BLD_to_param has run, so they are freed
  // only afterwards.
  if (bn_n && bn_e && build && OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, bn_n) &&
      OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, bn_e) && (params = OSSL_PARAM_BLD_to_param(build)) &&
      (ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)) && EVP_PKEY_fromdata_init(ctx) > 0) {
    if (EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) <= 0) key = nullptr;
  }
  // These frees accept null, which is what a step that was never reached leaves behind.
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(build);
  BN_free(bn_n);
  BN_free(bn_e);
  if (!key) return nullptr;
  return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

// True only when OpenSSL returns exactly 1; a mismatch and an error both count as invalid.
bool rs256_valid(EVP_PKEY* key, std::string_view input, std::string_view signature) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                             reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
  EVP_MD_CTX_free(ctx);
  return ok;
}

}  // namespace

GoogleVerifier::GoogleVerifier(std::string audience) : audience_(std::move(audience)) {}
GoogleVerifier::~GoogleVerifier() = default;

bool GoogleVerifier::add_rsa_key(const std::string& kid, std::string_view modulus, std::string_view exponent) {
  auto key = rsa_public_key(modulus, exponent);
  if (!key) return false;
  // A kid that is already known gets its key replaced.
  keys_[kid] = std::move(key);
  return true;
}

bool GoogleVerifier::add_jwks(std::string_view jwks_text) {
  // With exceptions turned off, bad JSON gives a discarded value, which the is_object test below
  // refuses.
  auto jwks = nlohmann::json::parse(jwks_text, nullptr, false);
  if (!jwks.is_object() || !jwks.contains("keys") || !jwks["keys"].is_array()) return false;
  bool added = false;
  for (const auto& k : jwks["keys"]) {
    // Entries of another key type or without a string kid are skipped, so one of them does not
    // spoil the rest of the set.
    if (!k.is_object() || k.value("kty", "") != "RSA" || !k.contains("kid") || !k["kid"].is_string()) continue;
    auto n = base64url_decode(k.value("n", ""));
    auto e = base64url_decode(k.value("e", ""));
    if (n && e && !n->empty() && !e->empty()) added |= add_rsa_key(k["kid"].get<std::string>(), *n, *e);
  }
  return added;
}

std::optional<GoogleIdentity> GoogleVerifier::verify(std::string_view token, std::int64_t now) const {
  // The size cap comes before any decoding, and an empty audience refuses every token.
  if (token.size() > 8192 || audience_.empty()) return std::nullopt;
  auto first = token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  auto second = token.find('.', first + 1);
  // Exactly two dots are required. For "aa.bb.cc" first is 2 and second is 5, which gives the
  // parts "aa", "bb" and "cc".
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return std::nullopt;
  auto header_text = base64url_decode(token.substr(0, first));
  auto payload_text = base64url_decode(token.substr(first + 1, second - first - 1));
  auto signature = base64url_decode(token.substr(second + 1));
  if (!header_text || !payload_text || !signature) return std::nullopt;
  auto header = nlohmann::json::parse(*header_text, nullptr, false);
  // The algorithm is fixed here and not taken from the token, since the keys are used for RS256
  // only.
  if (!header.is_object() || header.value("alg", "") != "RS256" || !header.contains("kid") ||
      !header["kid"].is_string())
    return std::nullopt;
  auto key = keys_.find(header["kid"].get<std::string>());
  // The signature covers the header and payload as sent, still encoded and joined by their dot, so
  // the decoded texts cannot be used here.
  if (key == keys_.end() || !rs256_valid(key->second.get(), token.substr(0, second), *signature)) return std::nullopt;
  auto payload = nlohmann::json::parse(*payload_text, nullptr, false);
  if (!payload.is_object()) return std::nullopt;
  // at() and get() throw on a missing claim or a wrong type, and the catch turns that into a
  // refusal.
  try {
    std::string iss = payload.at("iss").get<std::string>();
    if (iss != "accounts.google.com" && iss != "https://accounts.google.com") return std::nullopt;
    // The audience may be one string or an array, in which one matching entry is enough.
    const auto& aud = payload.at("aud");
    bool audience_ok = aud.is_string() ? aud.get<std::string>() == audience_
                                       : aud.is_array() && std::find(aud.begin(), aud.end(), audience_) != aud.end();
    if (!audience_ok) return std::nullopt;
    // The expiry second itself is already too late: with exp 1000, a token passes at 999 and fails
    // at 1000.
    if (now >= payload.at("exp").get<std::int64_t>()) return std::nullopt;
    if (payload.contains("email_verified") && payload["email_verified"] == false) return std::nullopt;
    GoogleIdentity id{payload.at("sub").get<std::string>(), payload.at("email").get<std::string>()};
    if (id.subject.empty() || id.subject.size() > 255) return std::nullopt;
    return id;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace vorkan::server
