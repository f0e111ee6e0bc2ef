#include "server/relay/token_verifier.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vorkan::relay {
namespace {

using net::wire::RefuseReason;

std::string Base64Url(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.find('\0'));
  return out;
}

class TokenVerifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    crypto_sign_keypair(public_key_.data(), secret_.data());
  }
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
  // Issuer and audience are checked only when present.
  EXPECT_TRUE(std::holds_alternative<std::string>(Verifier().verify(Sign({{"sub", "u1"}, {"exp", kNow + 60}}), kNow)));
  EXPECT_TRUE(std::holds_alternative<std::string>(
      Verifier().verify(Sign({{"aud", {"other", "vorkan"}}, {"sub", "u1"}, {"exp", kNow + 60}}), kNow)));
}

TEST_F(TokenVerifierTest, EveryOtherTokenIsRefusedWithItsReason) {
  auto good = Sign({{"sub", "u1"}, {"exp", kNow + 60}});
  auto tampered = good;
  tampered[tampered.find('.') + 2] ^= 1;
  struct Case {
    const char* what;
    std::string token;
    RefuseReason reason;
  };
  const Case cases[] = {
      {"empty", "", RefuseReason::kMissingToken},
      {"two parts", "a.b", RefuseReason::kBadToken},
      {"four parts", good + ".x", RefuseReason::kBadToken},
      {"a tampered payload", tampered, RefuseReason::kBadToken},
      {"another algorithm", Sign({{"sub", "u1"}, {"exp", kNow + 60}}, R"({"alg":"none","typ":"JWT"})"),
       RefuseReason::kBadToken},
      {"another issuer", Sign({{"iss", "evil"}, {"sub", "u1"}, {"exp", kNow + 60}}), RefuseReason::kBadToken},
      {"another audience", Sign({{"aud", "evil"}, {"sub", "u1"}, {"exp", kNow + 60}}), RefuseReason::kBadToken},
      {"no subject", Sign({{"exp", kNow + 60}}), RefuseReason::kBadToken},
      {"an empty subject", Sign({{"sub", ""}, {"exp", kNow + 60}}), RefuseReason::kBadToken},
      {"an overlong subject", Sign({{"sub", std::string(65, 'u')}, {"exp", kNow + 60}}), RefuseReason::kBadToken},
      {"no expiry", Sign({{"sub", "u1"}}), RefuseReason::kBadToken},
      {"a text expiry", Sign({{"sub", "u1"}, {"exp", "later"}}), RefuseReason::kBadToken},
      {"expired this second", Sign({{"sub", "u1"}, {"exp", kNow}}), RefuseReason::kExpiredToken},
      {"a payload that is not JSON", Base64Url(R"({"alg":"EdDSA","typ":"JWT"})") + ".bm90IGpzb24." + "x",
       RefuseReason::kBadToken},
  };
  for (const auto& c : cases) {
    auto result = Verifier().verify(c.token, kNow);
    ASSERT_TRUE(std::holds_alternative<RefuseReason>(result)) << c.what;
    EXPECT_EQ(std::get<RefuseReason>(result), c.reason) << c.what;
  }
}

TEST_F(TokenVerifierTest, PublicKeyTextMustBeThirtyTwoBytes) {
  auto text = Base64Url(std::string_view(reinterpret_cast<char*>(public_key_.data()), public_key_.size()));
  EXPECT_EQ(TokenVerifier::decode_public_key(text + "\n"), public_key_);
  EXPECT_THROW(TokenVerifier::decode_public_key("c2hvcnQ"), std::runtime_error);
  EXPECT_THROW(TokenVerifier::decode_public_key("!!!"), std::runtime_error);
}

}  // namespace
}  // namespace vorkan::relay
