/*
 * Tests the checking of Google ID tokens without any network. DevGoogleIssuer plays Google: it
 * keeps a key in a folder, signs tokens for one audience, and hands its key to a verifier through
 * register_with. A verifier knows no keys until that call or add_jwks. Time is passed in as a
 * number, so expiry needs no waiting.
 */
#include "server/auth/google_verifier.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "server/auth/dev_google.h"
#include "server/tokens/base64url.h"

namespace vorkan::server {
namespace {

class GoogleVerifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("vorkan-google-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  const std::int64_t now_ = 1798000000;
};

TEST_F(GoogleVerifierTest, AcceptsTokensOfAKnownKeyForItsAudience) {
  DevGoogleIssuer issuer(dir_.string(), "client-1");
  GoogleVerifier verifier("client-1");
  issuer.register_with(verifier);
  auto id = verifier.verify(issuer.issue("g@x.com", now_), now_ + 10);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->email, "g@x.com");
  // The subject depends on the address and not on the single token: a second token for the same
  // address gives the same one, another address a different one.
  EXPECT_EQ(verifier.verify(issuer.issue("g@x.com", now_), now_)->subject, id->subject);
  EXPECT_NE(verifier.verify(issuer.issue("h@x.com", now_), now_)->subject, id->subject);
  EXPECT_FALSE(verifier.verify(issuer.issue("g@x.com", now_), now_ + 3600));  // expired
}

TEST_F(GoogleVerifierTest, RefusesOtherAudiencesKeysAndTampering) {
  DevGoogleIssuer issuer(dir_.string(), "client-1");
  // Each verifier lacks one thing: the first has the key but expects another audience, the second
  // expects the right audience but has no key.
  GoogleVerifier other_audience("client-2"), no_keys("client-1");
  issuer.register_with(other_audience);
  auto token = issuer.issue("g@x.com", now_);
  EXPECT_FALSE(other_audience.verify(token, now_));
  EXPECT_FALSE(no_keys.verify(token, now_));

  GoogleVerifier verifier("client-1");
  issuer.register_with(verifier);
  auto first = token.find('.'), second = token.rfind('.');
  // The payload lies between the two dots. In "h.p.s" they are at 1 and 3, so substr(2, 1) gives
  // "p".
  auto payload = nlohmann::json::parse(*base64url_decode(token.substr(first + 1, second - first - 1)));
  payload["email"] = "someone@else.com";
  // Header and signature stay as issued and only the payload changes, so the signature no longer
  // matches what it covers.
  std::string tampered = token.substr(0, first + 1) + base64url_encode(payload.dump()) + token.substr(second);
  EXPECT_FALSE(verifier.verify(tampered, now_));
  EXPECT_FALSE(verifier.verify("x.y.z", now_));
  EXPECT_FALSE(verifier.verify("", now_));
}

TEST_F(GoogleVerifierTest, KeyPersistsInTheDataFolder) {
  DevGoogleIssuer first(dir_.string(), "client-1");
  DevGoogleIssuer second(dir_.string(), "client-1");
  GoogleVerifier verifier("client-1");
  // Only the second issuer registers, yet a token of the first verifies: both use the key stored
  // in the folder.
  second.register_with(verifier);
  EXPECT_TRUE(verifier.verify(first.issue("g@x.com", now_), now_));
}

TEST(GoogleJwks, ReadsRsaKeysAndIgnoresOthers) {
  GoogleVerifier verifier("client-1");
  EXPECT_FALSE(verifier.add_jwks("not json"));
  EXPECT_FALSE(verifier.add_jwks(R"({"keys":[{"kty":"EC","kid":"a"}]})"));
  // The modulus is just 256 equal bytes; the test needs a key that can be read, not one that has
  // signed anything.
  EXPECT_TRUE(verifier.add_jwks(R"({"keys":[{"kty":"RSA","kid":"a","n":")" + base64url_encode(std::string(256, '\x7f')) +
                                R"(","e":"AQAB"}]})"));
  EXPECT_TRUE(verifier.has_keys());
}

}  // namespace
}  // namespace vorkan::server
