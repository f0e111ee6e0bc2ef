/*
 * Decides from an Authorization header whether a request comes from a player, an admin or neither.
 * Bearer tokens go first to a map of the calling thread, which needs no lock, and on a miss to the
 * signer; admin keys are compared as digests. Each authenticator has its own number, so claims
 * accepted by one are not reused by another on the same thread.
 */
#include "server/tokens/authenticator.h"

#include <sodium.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <unordered_map>

#include "server/tokens/random_id.h"

namespace vorkan::server {
namespace {

// Starts at 1 because an owner of 0 marks a map that belongs to no authenticator yet.
std::atomic<std::uint64_t> next_instance{1};

// Hashes and compares token text without building a string for each look-up.
struct TokenHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Tokens this thread has verified, for one authenticator at a time.
struct VerifiedTokens {
  std::uint64_t owner = 0;
  std::unordered_map<std::string, TokenClaims, TokenHash, std::equal_to<>> tokens;
};

constexpr std::size_t kMaxRemembered = 4096;

}  // namespace

// The signer and the clock are held by reference and must outlive this object. Of the admin key
// only a digest is kept.
Authenticator::Authenticator(const IdTokenSigner& signer, std::string admin_key, const WallClock& clock)
    : signer_(signer), clock_(clock), instance_(next_instance.fetch_add(1)) {
  if (!admin_key.empty()) admin_key_digest_ = secret_digest(admin_key);
}

Identity Authenticator::identify(std::string_view authorization) const {
  Identity id;
  if (authorization.empty()) return id;
  // From here on each early return means a header was given but not accepted; Missing is left for
  // an empty one.
  id.kind = Identity::Invalid;
  constexpr std::string_view kBearer = "Bearer ";
  constexpr std::string_view kAdmin = "Admin ";
  if (authorization.starts_with(kBearer)) {
    std::string_view token = authorization.substr(kBearer.size());
    auto now = clock_.now_seconds();
    thread_local VerifiedTokens verified;
    if (verified.owner != instance_) {
      verified.tokens.clear();
      verified.owner = instance_;
    }
    if (auto it = verified.tokens.find(token); it != verified.tokens.end()) {
      // The signature need not be checked twice, but time moves on, so expiry is tested on each
      // use, with the same limit as in verify.
      if (now < it->second.expires_at) {
        id.kind = Identity::Player;
        id.claims = it->second;
      }
      return id;
    }
    auto claims = signer_.verify(token, now);
    if (!claims) return id;
    // A full map is dropped whole; the tokens in it are simply verified again when they next
    // appear.
    if (verified.tokens.size() >= kMaxRemembered) verified.tokens.clear();
    verified.tokens.emplace(std::string(token), *claims);
    id.kind = Identity::Player;
    id.claims = std::move(*claims);
    return id;
  }
  if (authorization.starts_with(kAdmin) && !admin_key_digest_.empty()) {
    std::string digest = secret_digest(std::string(authorization.substr(kAdmin.size())));
    // sodium_memcmp takes the same time wherever the first difference lies, so timing does not
    // tell how much of a digest matched.
    if (sodium_memcmp(digest.data(), admin_key_digest_.data(), digest.size()) == 0) id.kind = Identity::Admin;
  }
  return id;
}

std::string read_admin_key_file(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the admin key file " + file);
  std::string key(std::istreambuf_iterator<char>(in), {});
  auto first = key.find_first_not_of(" \t\r\n");
  auto last = key.find_last_not_of(" \t\r\n");
  if (first == std::string::npos) throw std::runtime_error("the admin key file is empty: " + file);
  key = key.substr(first, last - first + 1);
  // Counted after trimming, so surrounding white space does not help a short key reach the
  // minimum.
  if (key.size() < 16) throw std::runtime_error("the admin key must be at least 16 characters: " + file);
  return key;
}

}  // namespace vorkan::server
