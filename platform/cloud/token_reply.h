#pragma once
// The token part of the server's sign-in and refresh replies.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace cloud {

struct TokenReply {
  std::string id_token;
  std::string refresh_token;
  std::int64_t expires_in_ms = 0;
};

// Reads idToken, refreshToken and expiresIn (seconds; 3600 when absent);
// throws ServerError when a token is missing.
TokenReply ReadTokenReply(const nlohmann::json& reply);

// When to refresh a token issued at `now_ms` that lives `lifetime_ms`: a
// tenth of its life (at most a minute) before it expires.
std::int64_t RefreshTime(std::int64_t now_ms, std::int64_t lifetime_ms);

}  // namespace cloud
