/*
 * Tests the server's own ID tokens, which are three base64url parts joined by dots and signed with
 * Ed25519. Tokens are signed, verified at chosen times, then cut, mixed or altered to see that
 * verify refuses them. A helper signs arbitrary payloads with a known key, which separates the
 * checks on claims from the check on the signature. The rest covers keeping the key in a folder
 * and the base64url coding itself.
 */
#include "server/tokens/id_token.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "server/tokens/base64url.h"

namespace vorkan::server {
namespace {

class IdTokenTest : public ::testing::Test {
 protected:
  // sodium_init returns 1 when the library was already initialised, as it is after the first test
  // in the same process; only a negative value is a failure.
  void SetUp() override { ASSERT_GE(sodium_init(), 0); }
  TokenClaims claims{"uid28charactersxxxxxxxxxxxxx", "a@b.com", "Vorkan", 1000, 4600};
};

TEST_F(IdTokenTest, VerifiesItsOwnTokensUntilTheyExpire) {
  IdTokenSigner signer;
  auto token = signer.sign(claims);
  // The token expires at 4600, so 4599 is the last second it is accepted; at 4600 itself it is
  // refused.
  auto back = signer.verify(token, 4599);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->uid, claims.uid);
  EXPECT_EQ(back->email, claims.email);
  EXPECT_EQ(back->provider, claims.provider);
  EXPECT_EQ(back->expires_at, 4600);
  EXPECT_FALSE(signer.verify(token, 4600));
}

TEST_F(IdTokenTest, RefusesForgedAndMalformedTokens) {
  IdTokenSigner signer, stranger;
  auto token = signer.sign(claims);
  EXPECT_FALSE(stranger.verify(token, 2000));

  auto first = token.find('.'), second = token.rfind('.');
  auto forged_claims = claims;
  forged_claims.uid = "someone-else";
  auto other = signer.sign(forged_claims);
  // Builds header, foreign payload and original signature. The middle piece runs from the first
  // dot of the other token up to its last, so it brings its leading dot along.
  std::string swapped_payload = token.substr(0, first) + other.substr(other.find('.'), other.rfind('.') - other.find('.')) +
                                token.substr(second);
  EXPECT_FALSE(signer.verify(swapped_payload, 2000));

  std::string flipped = token;
  // Changes the fifth character of the signature. The last one would be a poor choice: 64 bytes
  // take 86 characters, and the final one carries spare bits that a decoder may ignore.
  flipped[second + 5] = flipped[second + 5] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(signer.verify(flipped, 2000));

  for (std::string bad : {std::string(), std::string("a.b"), std::string("a.b.c.d"), token + ".", token.substr(0, second)})
    EXPECT_FALSE(signer.verify(bad, 2000)) << bad;

  // The substring starts at the first dot, so the payload and the real signature follow a header
  // that claims no algorithm.
  std::string none_alg = base64url_encode(R"({"alg":"none","typ":"JWT"})") + token.substr(first);
  EXPECT_FALSE(signer.verify(none_alg, 2000));
}

// A token with any payload, signed with the signer's own key.
std::string signed_token(const std::array<unsigned char, crypto_sign_SECRETKEYBYTES>& secret, const std::string& payload) {
  // The signature covers the encoded header, the dot and the encoded payload, so this exact text
  // is what gets signed.
  std::string input = base64url_encode(R"({"alg":"EdDSA","typ":"JWT"})") + "." + base64url_encode(payload);
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                       secret.data());
  return input + "." + base64url_encode(std::string_view(reinterpret_cast<const char*>(signature), sizeof signature));
}

TEST_F(IdTokenTest, TokensOfTheRightKeyForAnotherIssuerOrAudienceAreRefused) {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
  crypto_sign_keypair(public_key.data(), secret.data());
  IdTokenSigner signer(secret);
  // Has no opening brace: each case supplies the start of the object up to a trailing comma, and
  // the two are joined into one payload.
  const std::string rest = R"("sub":"uid28charactersxxxxxxxxxxxxx","email":"a@b.com","provider":"Vorkan","iat":1000,"exp":4600})";
  struct Case {
    const char* claims;
    bool accepted;
  };
  // The first case must be accepted, which shows the helper's tokens are sound and the later
  // refusals come from iss or aud. An audience given as an array is refused even when it holds the
  // right name.
  const Case cases[] = {{R"({"iss":"vorkan","aud":"vorkan",)", true},
                        {R"({"iss":"accounts.google.com","aud":"vorkan",)", false},
                        {R"({"iss":"vorkan","aud":"some-other-service",)", false},
                        {R"({"aud":"vorkan",)", false},
                        {R"({"iss":"vorkan",)", false},
                        {R"({"iss":"vorkan","aud":["vorkan"],)", false}};
  for (const auto& c : cases)
    EXPECT_EQ(signer.verify(signed_token(secret, c.claims + rest), 2000).has_value(), c.accepted) << c.claims;
}

TEST_F(IdTokenTest, KeyIsKeptInTheDataFolderAndThePublicKeyWritten) {
  auto dir = std::filesystem::temp_directory_path() / ("vorkan-idtoken-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto first = IdTokenSigner::load_or_create(dir.string());
  // The first call creates the key and this one has to load it; a fresh key here would fail the
  // check below.
  auto second = IdTokenSigner::load_or_create(dir.string());
  EXPECT_TRUE(second.verify(first.sign(claims), 2000));
  std::ifstream in(dir / "id-token-public.key");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, first.public_key_base64url());
  auto decoded = base64url_decode(line);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->size(), crypto_sign_PUBLICKEYBYTES);
  std::filesystem::remove_all(dir);
}

TEST(Base64Url, RoundTripsAndRefusesForeignAlphabets) {
  // The explicit length 4 keeps the zero byte and the 'x' after it, where a plain literal would
  // end at the zero.
  for (std::string bytes : {std::string(), std::string("\xff\xfe\x00x", 4), std::string(100, 'z')})
    EXPECT_EQ(base64url_decode(base64url_encode(bytes)), bytes);
  // Plus and slash belong to standard base64; the URL form uses '-' and '_' in their place.
  EXPECT_FALSE(base64url_decode("ab+/"));
  EXPECT_FALSE(base64url_decode("a b"));
}

}  // namespace
}  // namespace vorkan::server
