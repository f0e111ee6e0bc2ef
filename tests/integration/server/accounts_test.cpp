/*
 * Checks account sign-up, sign-in, token refresh, Google sign-in, failure limits and id tokens by
 * sending HTTP requests to a server process started for the test. The AccountsTest cases share a
 * fixture whose server has the development Google issuer switched on, while the free-standing
 * cases start servers with flags of their own. Players come from sign_up, and the sign-in checks
 * rely on it registering them with the password secret-pass. The order of requests inside a case
 * matters, because failures are counted and refresh tokens are used up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "tests/integration/support/server_process.h"
#include "tests/integration/support/http_client.h"
#include "tests/integration/support/players.h"

namespace integration_test {
namespace {


// The tests compare these texts whole, so a change of wording or punctuation on the server has to
// be repeated here.
constexpr const char* kNoEmail = "An email address must be provided.";
constexpr const char* kNoPassword = "A password must be provided.";
constexpr const char* kBadEmail = "The email address is badly formatted.";
constexpr const char* kEmailTaken = "The email address is already in use by another account.";
// Expected for an address nobody registered and also for one that exists only as a Google account.
constexpr const char* kNoUser =
    "There is no user record corresponding to this identifier. The user may have been deleted.";
constexpr const char* kWrongPassword = "The password is invalid or the user does not have a password.";
constexpr const char* kTooShort = "The password must be at least 6 characters long.";
// The same text answers the limit per address and e-mail, per address and per account, so the
// tests tell these apart only by who is refused and after how many failures.
constexpr const char* kTooMany = "Too many unsuccessful sign-in attempts. Please try again later.";

// Googletest builds a new fixture for each case, so accounts and failure counts do not carry over.
// The members depend on each other in declaration order: the server needs the folder, the client
// needs the server's URL, and destruction runs the other way round.
class AccountsTest : public ::testing::Test {
 protected:
  TempFolder dir;
  ServerProcess server{{.data = dir.path() / "data", .dev_google = true}};
  HttpClient http{server.BaseUrl()};
};

// The body is raw JSON text, so a row can leave a field out as well as send it empty.
struct ErrorCase {
  const char* endpoint;
  const char* body;
  const char* message;
};

TEST_F(AccountsTest, EveryErrorTextOfSignUpAndSignIn) {
  auto existing = sign_up(http, "existing");
  const ErrorCase cases[] = {
      {"/auth/signup", R"({"password":"secret-pass"})", kNoEmail},
      {"/auth/signup", R"({"email":"","password":"secret-pass"})", kNoEmail},
      {"/auth/signup", R"({"email":"new@example.com"})", kNoPassword},
      {"/auth/signup", R"({"email":"new@example.com","password":""})", kNoPassword},
      {"/auth/signup", R"({"email":"not-an-address","password":"secret-pass"})", kBadEmail},
      {"/auth/signup", R"({"email":"new@example.com","password":"12345"})", kTooShort},
      {"/auth/signin", R"({"password":"secret-pass"})", kNoEmail},
      {"/auth/signin", R"({"email":"x@example.com"})", kNoPassword},
      {"/auth/signin", R"({"email":"a b@example.com","password":"secret-pass"})", kBadEmail},
      {"/auth/signin", R"({"email":"nobody@example.com","password":"secret-pass"})", kNoUser},
  };
  for (const auto& c : cases) {
    auto reply = http.send("POST", c.endpoint, c.body);
    // All rows share these two checks, so the endpoint and body are printed to show which row
    // failed.
    EXPECT_EQ(reply.status, 400) << c.endpoint << " " << c.body;
    EXPECT_EQ(reply.error_message(), c.message) << c.endpoint << " " << c.body;
  }
  // These two need the address of a registered account, which is known only after sign_up, so they
  // stand outside the table.
  auto taken = http.post("/auth/signup", {{"email", existing.email}, {"password", "secret-pass"}});
  EXPECT_EQ(taken.error_message(), kEmailTaken);
  auto wrong = http.post("/auth/signin", {{"email", existing.email}, {"password", "wrong-pass"}});
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.error_message(), kWrongPassword);
}

TEST_F(AccountsTest, SignUpSignInRefreshMeSignOut) {
  auto player = sign_up(http, "cycle");
  ASSERT_EQ(player.uid.size(), 28u);
  // find_first_not_of gives npos only if each character is in the set. These 64 characters can
  // stand in a URL path without escaping, which the /db/User/ requests depend on.
  EXPECT_EQ(player.uid.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);

  auto signin = http.post("/auth/signin", {{"email", player.email}, {"password", "secret-pass"}});
  ASSERT_EQ(signin.status, 200) << signin.body;
  auto s = signin.json();
  EXPECT_EQ(s["uid"], player.uid);
  EXPECT_EQ(s["email"], player.email);
  EXPECT_EQ(s["expiresIn"], 3600);

  // From here on the session continues with the tokens in r, as those in s have been traded in.
  auto refreshed = http.post("/auth/refresh", {{"refreshToken", s["refreshToken"]}});
  ASSERT_EQ(refreshed.status, 200) << refreshed.body;
  auto r = refreshed.json();
  EXPECT_EQ(r["uid"], player.uid);
  EXPECT_NE(r["refreshToken"], s["refreshToken"]);
  // A refresh token is used up by the refresh.
  EXPECT_EQ(http.post("/auth/refresh", {{"refreshToken", s["refreshToken"]}}).status, 400);

  auto me = http.get("/auth/me", bearer(r["idToken"]));
  ASSERT_EQ(me.status, 200);
  // The whole object is compared, so an extra field in the answer fails the test too.
  EXPECT_EQ(me.json(), (nlohmann::json{{"uid", player.uid}, {"email", player.email}, {"provider", "Vorkan"}}));

  EXPECT_EQ(http.send("POST", "/auth/signout", "", bearer(r["idToken"])).status, 200);
  EXPECT_EQ(http.post("/auth/refresh", {{"refreshToken", r["refreshToken"]}}).status, 400);
  // This token came from sign-up and was never spent, so its refusal shows that signing out ends
  // the account's other sessions as well as the one that asked.
  EXPECT_EQ(http.post("/auth/refresh", {{"refreshToken", player.refresh_token}}).status, 400);
  EXPECT_EQ(http.get("/auth/me").status, 401);
}

TEST_F(AccountsTest, EmailIsMatchedWithoutRegardToCase) {
  auto player = sign_up(http, "Case");
  std::string upper = player.email;
  // toupper is undefined for negative values other than EOF, which a plain char can hold, hence
  // the cast to unsigned char first.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto reply = http.post("/auth/signin", {{"email", upper}, {"password", "secret-pass"}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json()["uid"], player.uid);
}

TEST_F(AccountsTest, GoogleSignInThroughTheDevelopmentIssuer) {
  auto token = http.post("/dev/google/token", {{"email", "g@example.com"}});
  ASSERT_EQ(token.status, 200) << token.body;
  auto first = http.post("/auth/signin/google", {{"idToken", token.json()["idToken"]}});
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json()["isNewUser"], true);
  EXPECT_EQ(first.json()["email"], "g@example.com");
  // A second token for the same address must lead to the same account: isNewUser turns false and
  // the uid stays.
  auto again_token = http.post("/dev/google/token", {{"email", "g@example.com"}}).json()["idToken"];
  auto second = http.post("/auth/signin/google", {{"idToken", again_token}});
  ASSERT_EQ(second.status, 200);
  EXPECT_EQ(second.json()["isNewUser"], false);
  EXPECT_EQ(second.json()["uid"], first.json()["uid"]);
  auto me = http.get("/auth/me", bearer(second.json()["idToken"]));
  EXPECT_EQ(me.json()["provider"], "Google");
  // A Google account has no password.
  EXPECT_EQ(http.post("/auth/signin", {{"email", "g@example.com"}, {"password", "secret-pass"}}).error_message(),
            kNoUser);

  std::string forged = token.json()["idToken"];
  // The choice between A and B guarantees that the character really changes. The last character is
  // left alone because in base64url it can carry unused bits, and a change there might decode to
  // the same bytes.
  forged[forged.size() - 3] = forged[forged.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_EQ(http.post("/auth/signin/google", {{"idToken", forged}}).status, 400);
  EXPECT_EQ(http.post("/auth/signin/google", {{"idToken", ""}}).status, 400);
}

TEST(GoogleSignIn, DevelopmentIssuerIsOffByDefault) {
  TempFolder dir;
  ServerProcess server({.data = dir.path() / "data"});
  HttpClient http(server.BaseUrl());
  EXPECT_EQ(http.post("/dev/google/token", {{"email", "g@example.com"}}).status, 404);
}

TEST(SignInLimits, TooManyFailuresPerAddressAndPerEmail) {
  TempFolder dir;
  // A pair of address and e-mail is locked after three failures, the client address as a whole
  // after six.
  ServerProcess server(
      {.data = dir.path() / "data", .flags = {"--signin-max-failures", "3", "--signin-max-failures-per-address", "6"}});
  HttpClient http(server.BaseUrl());
  auto player = sign_up(http, "limited");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(http.post("/auth/signin", {{"email", player.email}, {"password", "wrong-pass"}}).error_message(),
              kWrongPassword);
  // Refused now even with the right password.
  EXPECT_EQ(http.post("/auth/signin", {{"email", player.email}, {"password", "secret-pass"}}).error_message(),
            kTooMany);
  // Other addresses still work until this client has failed six times in all.
  auto other = sign_up(http, "other");
  EXPECT_EQ(http.post("/auth/signin", {{"email", other.email}, {"password", "secret-pass"}}).status, 200);
  // Each ghost has a new e-mail, so only the count of the address grows, from 3 to 6. The refused
  // attempt above must not count, or the third ghost would already get kTooMany, and the
  // successful sign-in must not reset the count, or the last check would pass the limit.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(http.post("/auth/signin", {{"email", unique_email("ghost")}, {"password", "x-pass"}}).error_message(),
              kNoUser);
  EXPECT_EQ(http.post("/auth/signin", {{"email", other.email}, {"password", "secret-pass"}}).error_message(), kTooMany);
}

TEST(SignInLimits, AStrangerCannotLockTheOwnerOutFromElsewhere) {
  TempFolder dir;
  ServerProcess server({.data = dir.path() / "data",
                        .flags = {"--signin-max-failures", "3", "--signin-max-failures-per-account", "6"}});
  // The second argument gives each client its own loopback address, so the server sees three
  // different origins.
  HttpClient owner(server.BaseUrl(), "127.0.0.1");
  const Player player = sign_up(owner, "owner");
  const nlohmann::json wrong = {{"email", player.email}, {"password", "wrong-pass"}};
  const nlohmann::json right = {{"email", player.email}, {"password", "secret-pass"}};
  HttpClient stranger(server.BaseUrl(), "127.0.0.2");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(stranger.post("/auth/signin", wrong).error_message(), kWrongPassword);
  // The stranger's address is refused for this account, even with the right password...
  EXPECT_EQ(stranger.post("/auth/signin", right).error_message(), kTooMany);
  // ...while the owner still signs in from its own.
  EXPECT_EQ(owner.post("/auth/signin", right).status, 200);
  // Guessing from many addresses meets the account's own, higher bound.
  HttpClient another(server.BaseUrl(), "127.0.0.3");
  // Three failures from the stranger and three from here make the account's six. The owner's
  // successful sign-in in between must not clear them, and its own address has no failures, so the
  // last refusal can only come from the account's bound.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(another.post("/auth/signin", wrong).error_message(), kWrongPassword);
  EXPECT_EQ(owner.post("/auth/signin", right).error_message(), kTooMany);
}

TEST(SignInLimits, AnUnknownAddressCostsAsMuchAsAWrongPassword) {
  using Clock = std::chrono::steady_clock;
  TempFolder dir;
  ServerProcess server({.data = dir.path() / "data"});
  HttpClient http(server.BaseUrl());
  const Player player = sign_up(http, "timed");
  // The quickest of four answers of each kind (fewer than the failures that
  // lock the pair), the two kinds taken in turns so that a busy moment of the
  // machine slows both alike: a password check is tens of milliseconds, an
  // answer without one well under a millisecond.
  auto wrong_password = Clock::duration::max();
  auto unknown_address = Clock::duration::max();
  // Keeps the minimum, since other load can only lengthen an answer. The time is taken before the
  // status check, which therefore does not add to it.
  auto time_sign_in = [&](const std::string& email, Clock::duration& best) {
    const auto start = Clock::now();
    auto reply = http.post("/auth/signin", {{"email", email}, {"password", "wrong-pass"}});
    best = std::min(best, Clock::now() - start);
    EXPECT_EQ(reply.status, 400) << reply.body;
  };
  for (int i = 0; i < 4; ++i) {
    time_sign_in(player.email, wrong_password);
    time_sign_in(unique_email("nobody"), unknown_address);
  }
  // Requires the unknown address to take more than three tenths of the wrong password's time, in
  // whole-number arithmetic. With 40 ms for a wrong password, the other must exceed 12 ms.
  EXPECT_GT(unknown_address * 10, wrong_password * 3)
      << "unknown e-mail " << std::chrono::duration<double, std::milli>(unknown_address).count()
      << " ms, wrong password " << std::chrono::duration<double, std::milli>(wrong_password).count() << " ms";
}

TEST(IdTokens, ForgedAndExpiredTokensAreRefused) {
  TempFolder dir;
  // With a lifetime of zero the token has expired as soon as it is issued, so the test needs no
  // waiting.
  ServerProcess expiring({.data = dir.path() / "data", .flags = {"--token-lifetime", "0"}});
  HttpClient http(expiring.BaseUrl());
  auto player = sign_up(http, "expired");
  // An empty token would be refused as well, so this makes sure that a real one is being tested.
  ASSERT_FALSE(player.id_token.empty());
  EXPECT_EQ(http.get("/db/User/" + player.uid, bearer(player.id_token)).status, 401);
  EXPECT_EQ(http.get("/auth/me", bearer(player.id_token)).status, 401);

  TempFolder other_dir;
  ServerProcess normal({.data = other_dir.path() / "data"});
  HttpClient http2(normal.BaseUrl());
  auto good = sign_up(http2, "good");
  // This success shows that the path and the token are good, so the 401 for the altered copy below
  // comes from the altered character.
  EXPECT_EQ(http2.get("/db/User/" + good.uid, bearer(good.id_token)).status, 200);
  std::string forged = good.id_token;
  forged[forged.size() - 2] = forged[forged.size() - 2] == 'A' ? 'B' : 'A';
  EXPECT_EQ(http2.get("/db/User/" + good.uid, bearer(forged)).status, 401);
  // A token from another server (another key) is forged as far as this one is concerned.
  auto stranger = sign_up(http, "stranger");
  EXPECT_EQ(http2.get("/db/User/" + good.uid, bearer(stranger.id_token)).status, 401);
  EXPECT_EQ(http2.get("/db/User/" + good.uid, "Bearer").status, 401);
  EXPECT_EQ(http2.get("/db/User/" + good.uid).status, 401);
}

TEST(IdTokens, SurviveARestartOnTheSameDataFolder) {
  TempFolder dir;
  // Declared outside the block so that the tokens outlive the first server, which ends with the
  // block before the second one opens the same folder.
  Player player;
  {
    ServerProcess server({.data = dir.path() / "data"});
    HttpClient http(server.BaseUrl());
    player = sign_up(http, "restart");
  }
  ServerProcess server({.data = dir.path() / "data"});
  HttpClient http(server.BaseUrl());
  // The token was issued before the restart, so the key that verifies it has to come from the data
  // folder.
  EXPECT_EQ(http.get("/auth/me", bearer(player.id_token)).status, 200);
  EXPECT_EQ(http.post("/auth/signin", {{"email", player.email}, {"password", "secret-pass"}}).status, 200);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "id-token-public.key"));
}

}  // namespace
}  // namespace integration_test
