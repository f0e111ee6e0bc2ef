/*
 * Turns an ID token into the uid it vouches for, or into the reason it is refused. The public key
 * is decoded before a verifier is built, from text or from a file, and is then kept beside the
 * issuer and the audiences. Checking runs from the signature to the claims, so no claim is read
 * from a payload whose signature did not hold.
 */
#include "server/relay/token_verifier.h"

#include "server/tokens/base64url.h"
#include "server/tokens/signed_token.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace vorkan::relay {
namespace {

using net::wire::RefuseReason;

// The claim may be one string or an array, where a single match is enough: ["x", "b"] passes when
// "b" is accepted, an empty array does not. Elements that are not strings count as no match
// instead of throwing.
bool audience_matches(const nlohmann::json& aud, const std::vector<std::string>& accepted) {
  auto ok = [&accepted](const nlohmann::json& v) {
    return v.is_string() && std::find(accepted.begin(), accepted.end(), v.get<std::string>()) != accepted.end();
  };
  if (aud.is_array()) return std::any_of(aud.begin(), aud.end(), ok);
  return ok(aud);
}

}  // namespace

TokenVerifier::TokenVerifier(const PublicKey& key, std::string issuer, std::vector<std::string> audiences)
    : key_(key), issuer_(std::move(issuer)), audiences_(std::move(audiences)) {}

TokenVerifier::PublicKey TokenVerifier::decode_public_key(std::string_view base64url) {
  while (!base64url.empty() && std::isspace(static_cast<unsigned char>(base64url.back()))) base64url.remove_suffix(1);
  auto bytes = server::base64url_decode(base64url);
  // The length must be checked before the copy below, which writes every decoded byte into a
  // fixed-size array.
  if (!bytes || bytes->size() != crypto_sign_PUBLICKEYBYTES)
    throw std::runtime_error("the ID token public key is not 32 bytes of base64url");
  PublicKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

TokenVerifier::PublicKey TokenVerifier::read_public_key_file(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the ID token public key file " + file);
  std::string text(std::istreambuf_iterator<char>(in), {});
  return decode_public_key(text);
}

std::variant<std::string, RefuseReason> TokenVerifier::verify(std::string_view token, std::int64_t now) const {
  if (token.empty()) return RefuseReason::kMissingToken;
  auto verified = server::verified_token_payload(token, key_);
  if (!verified) return RefuseReason::kBadToken;
  const nlohmann::json& payload = *verified;
  auto sub = payload.find("sub");
  auto exp = payload.find("exp");
  if (sub == payload.end() || !sub->is_string() || sub->get_ref<const std::string&>().empty() ||
      sub->get_ref<const std::string&>().size() > net::wire::kMaxIdentifierBytes)
    return RefuseReason::kBadToken;
  if (exp == payload.end() || !exp->is_number_integer()) return RefuseReason::kBadToken;
  // A token signed with our key for another service or by another issuer is not ours to accept.
  if (auto iss = payload.find("iss"); iss == payload.end() || !iss->is_string() || *iss != issuer_)
    return RefuseReason::kBadToken;
  if (auto aud = payload.find("aud"); aud == payload.end() || !audience_matches(*aud, audiences_))
    return RefuseReason::kBadToken;
  // The expiry second itself is already too late: with exp 1000 a token passes at 999 and is
  // refused at 1000. Testing it last means kExpiredToken is reported only for a token that is
  // acceptable otherwise.
  if (now >= exp->get<std::int64_t>()) return RefuseReason::kExpiredToken;
  return sub->get<std::string>();
}

}  // namespace vorkan::relay
