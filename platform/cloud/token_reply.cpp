/*
 * Turns a server reply into tokens with a lifetime in milliseconds, and works out when to renew
 * them.
 */
#include "platform/cloud/token_reply.h"

#include <algorithm>

#include "platform/cloud/server_reply.h"

namespace cloud {

namespace {
constexpr std::int64_t kDefaultLifetimeSeconds = 3600;
constexpr std::int64_t kLongestLifetimeSeconds = 400LL * 24 * 3600;
constexpr std::int64_t kMostRefreshMarginMs = 60'000;
}  // namespace

TokenReply ReadTokenReply(const nlohmann::json& reply) {
  TokenReply tokens;
  tokens.id_token = RequiredString(reply, "idToken");
  tokens.refresh_token = RequiredString(reply, "refreshToken");
  std::int64_t seconds = kDefaultLifetimeSeconds;
  auto it = reply.find("expiresIn");
  // A lifetime sent as a string keeps the default. Clamping in seconds first keeps the
  // multiplication by 1000 well inside 64 bits.
  if (it != reply.end() && it->is_number()) seconds = std::clamp<std::int64_t>(it->get<std::int64_t>(), 0, kLongestLifetimeSeconds);
  tokens.expires_in_ms = seconds * 1000;
  return tokens;
}

std::int64_t RefreshTime(std::int64_t now_ms, std::int64_t lifetime_ms) {
  // An hour gives the full 60 s margin; 100 s gives 10 s.
  return now_ms + lifetime_ms - std::min(kMostRefreshMarginMs, lifetime_ms / 10);
}

}  // namespace cloud
