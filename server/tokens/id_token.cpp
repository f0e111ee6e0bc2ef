/*
 * Creates, stores and reloads an Ed25519 key pair and uses it to issue and check JWTs. The secret
 * key is kept as base64url text, and load passes that text through from_secret_text, which
 * restores the public half from the secret one. sign encodes the claims, signs the header and
 * payload text, and appends the signature. verify leaves header and signature to
 * verified_token_payload, then checks issuer, audience, field types and expiry itself.
 */
#include "server/tokens/id_token.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/files/atomic_file.h"
#include "server/tokens/base64url.h"
#include "server/tokens/signed_token.h"

namespace vorkan::server {
namespace {

// A file that can't be opened gives an empty string, not an error; load then fails on the key's
// size, so a missing file and a damaged one end in the same exception.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The signing key is readable by its owner only from the first byte on.
void write_private_file(const std::filesystem::path& file, const std::string& content) {
  // A failed write becomes an exception, so load_or_create can't go on with a key that exists in
  // memory alone and whose tokens would stop verifying after a restart.
  std::string error;
  if (!files::WriteAtomically(file, content, 0600, &error)) throw std::runtime_error(error);
}

}  // namespace

IdTokenSigner::IdTokenSigner() { crypto_sign_keypair(public_.data(), secret_.data()); }

IdTokenSigner::IdTokenSigner(const std::array<unsigned char, crypto_sign_SECRETKEYBYTES>& secret_key)
    : secret_(secret_key) {
  // A libsodium secret key contains its public key, so storing the secret is enough to restore the
  // pair.
  crypto_sign_ed25519_sk_to_pk(public_.data(), secret_.data());
}

IdTokenSigner IdTokenSigner::load_or_create(const std::string& data_dir) {
  std::filesystem::path dir(data_dir);
  auto secret_file = dir / "id-token-signing.key";
  std::optional<IdTokenSigner> signer;
  if (std::filesystem::exists(secret_file)) {
    // A damaged key file makes load throw. It is not replaced by a new key, which would invalidate
    // the tokens already issued.
    signer = load(secret_file.string());
  } else {
    signer.emplace();
    write_private_file(secret_file, signer->secret_text());
  }
  // Written on both paths, so a lost or outdated public key file matches the secret again after
  // each start.
  signer->write_public_key(data_dir);
  return *signer;
}

IdTokenSigner IdTokenSigner::load(const std::string& key_file) {
  auto signer = from_secret_text(read_file(key_file));
  if (!signer) throw std::runtime_error("the ID token key file is missing or damaged: " + key_file);
  return *signer;
}

std::optional<IdTokenSigner> IdTokenSigner::from_secret_text(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  auto decoded = base64url_decode(text);
  // The exact size check protects the copy into the fixed array below. A whole key is 64 bytes, or
  // 86 characters of unpadded base64url.
  if (!decoded || decoded->size() != crypto_sign_SECRETKEYBYTES) return std::nullopt;
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> key{};
  std::copy(decoded->begin(), decoded->end(), key.begin());
  return IdTokenSigner(key);
}

std::string IdTokenSigner::secret_text() const {
  return base64url_encode(std::string_view(reinterpret_cast<const char*>(secret_.data()), secret_.size()));
}

void IdTokenSigner::write_public_key(const std::string& dir) const {
  std::ofstream(std::filesystem::path(dir) / "id-token-public.key", std::ios::trunc) << public_key_base64url() << "\n";
}

std::string IdTokenSigner::sign(const TokenClaims& claims) const {
  nlohmann::json payload = {{"iss", kTokenIssuer},       {"aud", kTokenAudience},      {"sub", claims.uid},
                            {"email", claims.email}, {"provider", claims.provider}, {"iat", claims.issued_at},
                            {"exp", claims.expires_at}};
  std::string signing_input = signed_token_header() + "." + base64url_encode(payload.dump());
  unsigned char signature[crypto_sign_BYTES];
  // The signature covers the encoded text, not the JSON, so the order of the payload's keys
  // doesn't matter to a checker. The length output is nullptr because an Ed25519 signature has a
  // fixed size.
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(signing_input.data()),
                       signing_input.size(), secret_.data());
  return signing_input + "." +
         base64url_encode(std::string_view(reinterpret_cast<const char*>(signature), sizeof signature));
}

std::optional<TokenClaims> IdTokenSigner::verify(std::string_view token, std::int64_t now) const {
  auto verified = verified_token_payload(token, public_);
  if (!verified) return std::nullopt;
  const nlohmann::json& payload = *verified;
  TokenClaims claims;
  // at() throws on a missing claim and get() on one of the wrong type; both end as nullopt, so
  // callers see no JSON exception from here.
  try {
    if (payload.at("iss").get<std::string>() != kTokenIssuer ||
        payload.at("aud").get<std::string>() != kTokenAudience)
      return std::nullopt;
    claims.uid = payload.at("sub").get<std::string>();
    claims.email = payload.at("email").get<std::string>();
    claims.provider = payload.at("provider").get<std::string>();
    claims.issued_at = payload.at("iat").get<std::int64_t>();
    claims.expires_at = payload.at("exp").get<std::int64_t>();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  // The expiry second itself is already too late: with exp 1000, a token passes at 999 and is
  // refused at 1000.
  if (now >= claims.expires_at) return std::nullopt;
  return claims;
}

std::string IdTokenSigner::public_key_base64url() const {
  return base64url_encode(std::string_view(reinterpret_cast<const char*>(public_.data()), public_.size()));
}

}  // namespace vorkan::server
