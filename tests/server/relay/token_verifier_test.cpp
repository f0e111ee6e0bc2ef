/*
 * Signs tokens with a throwaway Ed25519 key and checks that the verifier answers with the uid or
 * with the right refusal reason. The fixture makes a key pair before a test runs; Sign builds a
 * token with the secret half and Verifier checks it against the public half. The time is passed in
 * as kNow, so results don't depend on the clock. The last test covers reading the public key from
 * text.
 */
#include "server/relay/token_verifier.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vorkan::relay {
namespace {

using net::wire::RefuseReason;

std::string Base64Url(std::string_view bytes) {
  // The encoded length includes the terminating zero that libsodium writes, so out is longer than
  // the text. Cutting at the first zero byte leaves the bare text, as the alphabet has no such
  // character.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.find('\0'));
  return out;
}

class TokenVerifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // sodium_init returns 1 when the library is already set up, as for a second test in the same
    // process, and -1 on failure.
    ASSERT_GE(sodium_init(), 0);
    crypto_sign_keypair(public_key_.data(), secret_.data());
  }
  // The signature covers the encoded header and payload joined by the dot and is Ed25519 whatever
  // the header says, so a test can put a false algorithm under a matching signature.
  std::string Sign(const nlohmann::json& payload, std::string header = R"({"alg":"EdDSA","typ":"JWT"})") {
    std::string input = Base64Url(header) + "." + Base64Url(payload.dump());
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                         secret_.data());
    return input + "." + Base64Url(std::string_view(reinterpret_cast<char*>(signature), sizeof signature));
  }
  TokenVerifier Verifier() { return TokenVerifier(public_key_, "vorkan", {"vorkan"}); }

  TokenVerifier::PublicKey public_key_{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_{};
  static constexpr std::int64_t kNow = 1'800'000'000;
};

TEST_F(TokenVerifierTest, ATokenOfOurIssuerGivesItsUid) {
  auto uid = Verifier().verify(Sign({{"iss", "vorkan"}, {"aud", "vorkan"}, {"sub", "u1"}, {"exp", kNow + 60}}), kNow);
  ASSERT_TRUE(std::holds_alternative<std::string>(uid));
  EXPECT_EQ(std::get<std::string>(uid), "u1");
  // One accepted audience among several is enough.
  EXPECT_TRUE(std::holds_alternative<std::string>(Verifier().verify(
      Sign({{"iss", "vorkan"}, {"aud", {"other", "vorkan"}}, {"sub", "u1"}, {"exp", kNow + 60}}), kNow)));
}

TEST_F(TokenVerifierTest, EveryOtherTokenIsRefusedWithItsReason) {
  // The given claims, from our issuer for us unless they name another.
  auto ours = [](nlohmann::json claims) {
    // emplace leaves a claim that is already there, so a case that passes its own iss or aud keeps
    // it.
    claims.emplace("iss", "vorkan");
    claims.emplace("aud", "vorkan");
    return claims;
  };
  auto good = Sign(ours({{"sub", "u1"}, {"exp", kNow + 60}}));
  auto tampered = good;
  // Turns the payload's second character from y into x. Both are in the base64url alphabet, so the
  // text still decodes but no longer fits the signature.
  tampered[tampered.find('.') + 2] ^= 1;
  struct Case {
    const char* what;
    std::string token;
    RefuseReason reason;
  };
  // An expiry equal to kNow already counts as expired, while kNow + 60 is still good.
  const Case cases[] = {
      {"empty", "", RefuseReason::kMissingToken},
      {"two parts", "a.b", RefuseReason::kBadToken},
      {"four parts", good + ".x", RefuseReason::kBadToken},
      {"a tampered payload", tampered, RefuseReason::kBadToken},
      {"another algorithm", Sign(ours({{"sub", "u1"}, {"exp", kNow + 60}}), R"({"alg":"none","typ":"JWT"})"),
       RefuseReason::kBadToken},
      {"another issuer", Sign(ours({{"iss", "evil"}, {"sub", "u1"}, {"exp", kNow + 60}})), RefuseReason::kBadToken},
      {"another audience", Sign(ours({{"aud", "evil"}, {"sub", "u1"}, {"exp", kNow + 60}})), RefuseReason::kBadToken},
      {"no issuer", Sign({{"aud", "vorkan"}, {"sub", "u1"}, {"exp", kNow + 60}}), RefuseReason::kBadToken},
      {"no audience", Sign({{"iss", "vorkan"}, {"sub", "u1"}, {"exp", kNow + 60}}), RefuseReason::kBadToken},
      {"no subject", Sign(ours({{"exp", kNow + 60}})), RefuseReason::kBadToken},
      {"an empty subject", Sign(ours({{"sub", ""}, {"exp", kNow + 60}})), RefuseReason::kBadToken},
      {"an overlong subject", Sign(ours({{"sub", std::string(65, 'u')}, {"exp", kNow + 60}})), RefuseReason::kBadToken},
      {"no expiry", Sign(ours({{"sub", "u1"}})), RefuseReason::kBadToken},
      {"a text expiry", Sign(ours({{"sub", "u1"}, {"exp", "later"}})), RefuseReason::kBadToken},
      {"expired this second", Sign(ours({{"sub", "u1"}, {"exp", kNow}})), RefuseReason::kExpiredToken},
      {"a payload that is not JSON", Base64Url(R"({"alg":"EdDSA","typ":"JWT"})") + ".bm90IGpzb24." + "x",
       RefuseReason::kBadToken},
  };
  for (const auto& c : cases) {
    auto result = Verifier().verify(c.token, kNow);
    // Ends the test at the first accepted token, since std::get on the wrong alternative would
    // throw.
    ASSERT_TRUE(std::holds_alternative<RefuseReason>(result)) << c.what;
    EXPECT_EQ(std::get<RefuseReason>(result), c.reason) << c.what;
  }
}

TEST_F(TokenVerifierTest, PublicKeyTextMustBeThirtyTwoBytes) {
  auto text = Base64Url(std::string_view(reinterpret_cast<char*>(public_key_.data()), public_key_.size()));
  // A trailing newline is tolerated. Seven base64 characters carry at most five bytes, so the text
  // after this one is too short for a key.
  EXPECT_EQ(TokenVerifier::decode_public_key(text + "\n"), public_key_);
  EXPECT_THROW(TokenVerifier::decode_public_key("c2hvcnQ"), std::runtime_error);
  EXPECT_THROW(TokenVerifier::decode_public_key("!!!"), std::runtime_error);
}

}  // namespace
}  // namespace vorkan::relay
