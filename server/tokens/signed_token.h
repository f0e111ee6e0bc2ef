#pragma once
// The compact signed token our account server issues: three base64url parts
// (header, payload, signature), the header always EdDSA, the signature
// Ed25519 over the first two parts. Shared by the issuer and by services that
// check tokens with the public key only (the relay).

#include <sodium.h>

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vorkan::server {

using TokenPublicKey = std::array<unsigned char, crypto_sign_PUBLICKEYBYTES>;

// Who issues the tokens ("iss") and whom they are for ("aud"): the account
// server, for itself and the game's other services (the relay).
inline constexpr const char* kTokenIssuer = "vorkan";
inline constexpr const char* kTokenAudience = "vorkan";

// The base64url header every token carries.
const std::string& signed_token_header();

// The payload object of `token` when it has our header and its signature
// verifies with `key`; nullopt for anything else (never throws). Claims are
// the caller's to check.
std::optional<nlohmann::json> verified_token_payload(std::string_view token, const TokenPublicKey& key);

}  // namespace vorkan::server
