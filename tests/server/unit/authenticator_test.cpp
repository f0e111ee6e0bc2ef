/*
 * Checks how an Authorization header is turned into a player, an admin, a missing or an invalid
 * identity. Tokens come from an IdTokenSigner with its own key, and the Authenticator checks them
 * with the signer it was given. It remembers tokens it has accepted, so several tests present one
 * header twice to show that a remembered token is still bound to its key and expiry.
 */
#include "server/tokens/authenticator.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>

namespace vorkan::server {
namespace {

std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(Authenticator, TellsPlayersAdminsAndStrangersApart) {
  ASSERT_GE(sodium_init(), 0);
  IdTokenSigner signer, stranger;
  Authenticator auth(signer, "admin-key-0123456789");
  TokenClaims claims{"u1", "a@b.c", "Vorkan", now(), now() + 60};
  auto token = signer.sign(claims);
  EXPECT_EQ(auth.identify("").kind, Identity::Missing);
  auto player = auth.identify("Bearer " + token);
  ASSERT_EQ(player.kind, Identity::Player);
  EXPECT_EQ(player.claims.uid, "u1");
  // The second look is served from the per-thread memory and must agree.
  EXPECT_EQ(auth.identify("Bearer " + token).kind, Identity::Player);
  // The claims are the same as in the accepted token; the signing key alone makes the difference.
  EXPECT_EQ(auth.identify("Bearer " + stranger.sign(claims)).kind, Identity::Invalid);
  EXPECT_EQ(auth.identify("Admin admin-key-0123456789").kind, Identity::Admin);
  EXPECT_EQ(auth.identify("Admin admin-key-012345678").kind, Identity::Invalid);
  EXPECT_EQ(auth.identify("Basic xyz").kind, Identity::Invalid);
  // A valid token without the Bearer scheme is not recognised.
  EXPECT_EQ(auth.identify(token).kind, Identity::Invalid);
}

TEST(Authenticator, ExpiredTokensAndMissingAdminKeyAreRefused) {
  ASSERT_GE(sodium_init(), 0);
  IdTokenSigner signer;
  Authenticator auth(signer, "");
  TokenClaims expired{"u1", "a@b.c", "Vorkan", now() - 100, now() - 1};
  EXPECT_EQ(auth.identify("Bearer " + signer.sign(expired)).kind, Identity::Invalid);
  EXPECT_EQ(auth.identify("Admin ").kind, Identity::Invalid);
}

TEST(Authenticator, RememberedTokensDoNotCarryOverToAnotherKey) {
  ASSERT_GE(sodium_init(), 0);
  IdTokenSigner first, second;
  Authenticator a(first, ""), b(second, "");
  auto token = first.sign({"u1", "a@b.c", "Vorkan", now(), now() + 60});
  // This call comes first so that the token is already remembered on this thread when b sees it.
  EXPECT_EQ(a.identify("Bearer " + token).kind, Identity::Player);
  EXPECT_EQ(b.identify("Bearer " + token).kind, Identity::Invalid);
}

// A clock the test moves by hand.
class SetClock : public WallClock {
 public:
  // The authenticator must keep reading this same object, or moving at would have no effect on it.
  std::chrono::system_clock::time_point now() const override { return at; }
  std::chrono::system_clock::time_point at{std::chrono::seconds(1000)};
};

TEST(Authenticator, ARememberedTokenEndsWhenTheClockPassesItsExpiry) {
  ASSERT_GE(sodium_init(), 0);
  IdTokenSigner signer;
  SetClock clock;
  Authenticator auth(signer, "", clock);
  // Valid from 1000 to 1060: still accepted at 1059, refused at 1060 itself. Remembering a token
  // must not skip the expiry check.
  const std::string header = "Bearer " + signer.sign({"u1", "a@b.c", "Vorkan", 1000, 1060});
  EXPECT_EQ(auth.identify(header).kind, Identity::Player);
  clock.at += std::chrono::seconds(59);
  EXPECT_EQ(auth.identify(header).kind, Identity::Player);
  clock.at += std::chrono::seconds(1);
  EXPECT_EQ(auth.identify(header).kind, Identity::Invalid);
}

}  // namespace
}  // namespace vorkan::server
