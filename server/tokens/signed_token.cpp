/*
 * Checks a compact token against a public key and hands back its payload. Cheap tests on size,
 * dots and header come first, then the signature, and the payload is decoded only once that holds.
 */
#include "server/tokens/signed_token.h"

#include "server/tokens/base64url.h"

namespace vorkan::server {

namespace {
constexpr std::size_t kMaxTokenBytes = 4096;
}  // namespace

const std::string& signed_token_header() {
  static const std::string header = base64url_encode(R"({"alg":"EdDSA","typ":"JWT"})");
  return header;
}

std::optional<nlohmann::json> verified_token_payload(std::string_view token, const TokenPublicKey& key) {
  if (token.size() > kMaxTokenBytes) return std::nullopt;
  const auto first = token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return std::nullopt;
  // Comparing the encoded text pins the algorithm: the same JSON with other spacing or key order
  // is refused too.
  if (token.substr(0, first) != signed_token_header()) return std::nullopt;
  auto signature = base64url_decode(token.substr(second + 1));
  if (!signature || signature->size() != crypto_sign_BYTES) return std::nullopt;
  const auto signing_input = token.substr(0, second);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                  reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size(),
                                  key.data()) != 0)
    return std::nullopt;
  auto payload_text = base64url_decode(token.substr(first + 1, second - first - 1));
  if (!payload_text) return std::nullopt;
  // With exceptions off, bad JSON gives a discarded value, which is no object and so ends in
  // nullopt like an array or a number.
  auto payload = nlohmann::json::parse(*payload_text, nullptr, false);
  if (!payload.is_object()) return std::nullopt;
  return payload;
}

}  // namespace vorkan::server
