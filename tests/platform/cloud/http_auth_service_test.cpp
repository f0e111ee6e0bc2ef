// The authentication client against a scripted server: what it stores on
// the device, when it refreshes, and the error texts its tasks carry.

#include "platform/cloud/http_auth_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/cloud/credentials.h"
#include "tests/platform/cloud/fake_auth_server.h"
#include "tests/support/temp_folder.h"

namespace cloud_test {
namespace {

// Matches the fake server's default token life of 3600 seconds.
constexpr std::int64_t kHourMs = 3'600'000;

// Every client made by NewClient shares the folder, server, transport and clock of the test. A
// second client therefore stands for a restart of the game: it knows only what the first one left
// on disk.
class HttpAuthServiceTest : public ::testing::Test {
 protected:
  HttpAuthServiceTest()
      : transport_(std::make_shared<ScriptedTransport>([this](const cloud::HttpRequest& r) { return server_.Handle(r); })) {}

  std::unique_ptr<cloud::HttpAuthService> NewClient() {
    // The clock is a function that reads now_ms_ on each call, so moving now_ms_ forward also
    // affects clients that already exist.
    return std::make_unique<cloud::HttpAuthService>(transport_, "http://server.test",
                                                    cloud::HttpAuthOptions{folder_.path(), [this] { return now_ms_.load(); }});
  }
  std::filesystem::path File() const { return folder_.path() / cloud::kCredentialsFileName; }

  // Expects the task to be finished already and does not wait, which works because the scripted
  // transport answers inside Send unless it is held. The result is returned by reference, so
  // callers that pass a temporary task copy it or use it within the same expression.
  template <class T>
  static const T& Done(const tasks::Task<T>& task) {
    EXPECT_TRUE(task.IsCompleted());
    if (!task.IsCompletedSuccessfully()) ADD_FAILURE() << "faulted: " << task.Error();
    return task.Result();
  }

  FakeAuthServer server_;
  std::shared_ptr<ScriptedTransport> transport_;
  test_support::TempFolder folder_;
  std::atomic<std::int64_t> now_ms_{1'700'000'000'000};
};

TEST_F(HttpAuthServiceTest, SignInIsRememberedByTheNextRunOfTheGame) {
  auto first = NewClient();
  EXPECT_FALSE(first->CurrentUser());
  auto user = Done(first->SignIn("a@b.test", "right"));
  EXPECT_EQ(user.uid, "uid-a@b.test");
  EXPECT_EQ(user.provider, "Vorkan");

  auto next = NewClient();
  auto current = next->CurrentUser();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->uid, "uid-a@b.test");
  EXPECT_EQ(current->email, "a@b.test");
  // The sign-in has already sent a request, so the test compares the count before and after
  // instead of expecting zero.
  std::size_t sent = transport_->Sent().size();
  EXPECT_EQ(Done(next->GetIdToken()), "id-1");
  EXPECT_EQ(transport_->Sent().size(), sent);  // a live token needs no call
}

TEST_F(HttpAuthServiceTest, RequestsCarryTheFormTextsUnchanged) {
  auto auth = NewClient();
  auth->CreateUser(" spaced@b.test ", "right").Wait();
  auto sent = transport_->SentTo("/auth/signup");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(HeaderOf(sent[0], "Content-Type"), "application/json");
  auto body = nlohmann::json::parse(sent[0].body);
  // The spaces around the address must survive: the client neither trims nor corrects what was
  // typed.
  EXPECT_EQ(body["email"], " spaced@b.test ");
  EXPECT_EQ(body["password"], "right");
}

TEST_F(HttpAuthServiceTest, FailedCallsFaultWithTheServersMessageAndStaySignedOut) {
  auto auth = NewClient();
  struct Case {
    const char* name;
    std::function<tasks::Task<cloud::AuthUser>()> call;
  };
  // Both calls use a password the fake refuses with status 400, and the fault must carry the
  // message from inside the error object, not the status.
  const Case cases[] = {
      {"sign-in", [&] { return auth->SignIn("a@b.test", "wrong"); }},
      {"sign-up", [&] { return auth->CreateUser("a@b.test", "wrong"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto task = c.call();
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_EQ(task.Error(), FakeAuthServer::kWrongPassword);
    EXPECT_FALSE(auth->CurrentUser());
    EXPECT_FALSE(std::filesystem::exists(File()));
  }
}

TEST_F(HttpAuthServiceTest, TransportAndMalformedRepliesFaultWithClearMessages) {
  struct Case {
    ScriptedReply reply;
    std::string error;
  };
  // A plain string is a transport failure and passes through unchanged. A 200 that is not a JSON
  // object, or lacks a needed field, still faults. The 502 has no JSON message to quote, so the
  // status becomes the error.
  const Case cases[] = {
      {std::string("could not reach http://server.test: Connection refused"),
       "could not reach http://server.test: Connection refused"},
      {cloud::HttpResponse{200, "not json"}, "malformed reply from the server (expected a JSON object)"},
      {cloud::HttpResponse{200, R"({"uid":"u","refreshToken":"r"})"}, "malformed reply from the server (no \"idToken\")"},
      {cloud::HttpResponse{502, "Bad Gateway"}, "HTTP 502"},
  };
  for (const auto& c : cases) {
    auto transport = std::make_shared<ScriptedTransport>([&](const cloud::HttpRequest&) { return c.reply; });
    cloud::HttpAuthService auth(transport, "http://server.test", {folder_.path(), {}});
    auto task = auth.SignIn("a@b.test", "right");
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_EQ(task.Error(), c.error);
    EXPECT_FALSE(auth.CurrentUser());
  }
}

TEST_F(HttpAuthServiceTest, TokenIsRefreshedOnceItExpiresAndTheNewOneIsStored) {
  auto auth = NewClient();
  Done(auth->SignIn("a@b.test", "right"));
  // 3,600,000 - 120,000 puts the clock 3,480,000 ms after sign-in, with two minutes of the token's
  // life left.
  now_ms_ += kHourMs - 120'000;  // still valid
  EXPECT_EQ(Done(auth->GetIdToken()), "id-1");
  EXPECT_TRUE(transport_->SentTo("/auth/refresh").empty());

  // The two steps add up to exactly one hour, so the token counts as expired at the very moment
  // its life ends.
  now_ms_ += 120'000;  // past its life
  EXPECT_EQ(Done(auth->GetIdToken()), "id-2");
  auto refreshes = transport_->SentTo("/auth/refresh");
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(refreshes[0].body)["refreshToken"], "rt-1");
  EXPECT_EQ(cloud::LoadCredentials(File())->id_token, "id-2");
  // The refresh used up rt-1. If rt-2 were not stored, the next run of the game would present a
  // spent token and be refused.
  EXPECT_EQ(cloud::LoadCredentials(File())->refresh_token, "rt-2");
  EXPECT_EQ(Done(auth->GetIdToken()), "id-2");
  EXPECT_EQ(transport_->SentTo("/auth/refresh").size(), 1u);
}

TEST_F(HttpAuthServiceTest, CallersWaitingForARefreshShareOne) {
  auto auth = NewClient();
  Done(auth->SignIn("a@b.test", "right"));
  now_ms_ += 2 * kHourMs;
  // Holding the replies keeps the first refresh in flight while the other calls arrive. They must
  // join it, the explicit RefreshIdToken included: a second request would carry the spent rt-1 and
  // be refused by the fake.
  transport_->Hold();
  auto a = auth->GetIdToken();
  auto b = auth->GetIdToken();
  auto c = auth->RefreshIdToken();
  EXPECT_FALSE(a.IsCompleted());
  transport_->Release();
  EXPECT_EQ(Done(a), "id-2");
  EXPECT_EQ(Done(b), "id-2");
  EXPECT_EQ(Done(c), "id-2");
  EXPECT_EQ(transport_->SentTo("/auth/refresh").size(), 1u);
}

TEST_F(HttpAuthServiceTest, RefusedRefreshSignsTheUserOut) {
  auto auth = NewClient();
  Done(auth->SignIn("a@b.test", "right"));
  // The stored file is altered between two runs. An expiry of 0 makes the new client refresh at
  // its first token request, and "revoked" is a token the fake never issued, so it answers with
  // kBadRefresh.
  cloud::Credentials stale = *cloud::LoadCredentials(File());
  stale.refresh_token = "revoked";
  stale.expires_at_ms = 0;
  cloud::SaveCredentials(File(), stale);
  auto restarted = NewClient();
  auto token = restarted->GetIdToken();
  ASSERT_TRUE(token.IsFaulted());
  EXPECT_EQ(token.Error(), FakeAuthServer::kBadRefresh);
  EXPECT_FALSE(restarted->CurrentUser());
  EXPECT_FALSE(std::filesystem::exists(File()));
}

// The counterpart to a refused refresh: when no answer arrives, nothing says the session is over,
// so the user stays signed in and a later call can try again.
TEST_F(HttpAuthServiceTest, UnreachableServerDuringRefreshKeepsTheUser) {
  bool reachable = true;
  auto transport = std::make_shared<ScriptedTransport>([&](const cloud::HttpRequest& r) -> ScriptedReply {
    // The fake is not reached on this path, so rt-1 stays live and no token number is used up.
    // That is why the retry below gets id-2.
    if (!reachable) return std::string("could not reach http://server.test: timeout");
    return server_.Handle(r);
  });
  cloud::HttpAuthService auth(transport, "http://server.test", {folder_.path(), [this] { return now_ms_.load(); }});
  Done(auth.SignIn("a@b.test", "right"));
  now_ms_ += 2 * kHourMs;
  reachable = false;
  auto token = auth.GetIdToken();
  ASSERT_TRUE(token.IsFaulted());
  EXPECT_EQ(token.Error(), "could not reach http://server.test: timeout");
  EXPECT_TRUE(auth.CurrentUser());
  reachable = true;
  EXPECT_EQ(Done(auth.GetIdToken()), "id-2");
}

TEST_F(HttpAuthServiceTest, SignOutForgetsAtOnceAndEndsTheSessionOnTheServer) {
  auto auth = NewClient();
  Done(auth->SignIn("a@b.test", "right"));
  // With the reply held, the checks before Release see the state while the server has not yet
  // answered: user and file must be gone by then, for a fresh client as well.
  transport_->Hold();
  auto out = auth->SignOut();
  EXPECT_FALSE(auth->CurrentUser());
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_FALSE(NewClient()->CurrentUser());
  transport_->Release();
  Done(out);
  auto signouts = transport_->SentTo("/auth/signout");
  ASSERT_EQ(signouts.size(), 1u);
  // The request still carries id-1 although the local credentials are already deleted, so the
  // token has to be taken before they are forgotten.
  EXPECT_EQ(HeaderOf(signouts[0], "Authorization"), "Bearer id-1");
  EXPECT_TRUE(auth->GetIdToken().IsFaulted());
}

TEST_F(HttpAuthServiceTest, SignOutRefusedForAnExpiredTokenRefreshesAndTriesAgain) {
  // The clock does not move in this test, so the client still considers id-1 valid and learns
  // otherwise only from the 401. The expected order is sign-out with id-1, refresh with rt-1, then
  // sign-out with id-2.
  bool token_expired = true;
  auto transport = std::make_shared<ScriptedTransport>([&](const cloud::HttpRequest& r) -> ScriptedReply {
    if (token_expired && HeaderOf(r, "Authorization") == "Bearer id-1")
      return cloud::HttpResponse{401, R"({"error":{"message":"A valid ID token is required."}})"};
    return server_.Handle(r);
  });
  cloud::HttpAuthService auth(transport, "http://server.test", {folder_.path(), [this] { return now_ms_.load(); }});
  Done(auth.SignIn("a@b.test", "right"));
  Done(auth.SignOut());
  auto signouts = transport->SentTo("/auth/signout");
  ASSERT_EQ(signouts.size(), 2u);
  EXPECT_EQ(HeaderOf(signouts[1], "Authorization"), "Bearer id-2");
  EXPECT_EQ(nlohmann::json::parse(transport->SentTo("/auth/refresh").at(0).body)["refreshToken"], "rt-1");
}

TEST_F(HttpAuthServiceTest, SignOutWithoutAUserSendsNothing) {
  auto auth = NewClient();
  Done(auth->SignOut());
  EXPECT_TRUE(transport_->Sent().empty());
}

TEST_F(HttpAuthServiceTest, GoogleSignInSendsTheTokenAndMarksTheProvider) {
  auto auth = NewClient();
  auto user = Done(auth->SignInWithGoogle("google.jwt"));
  EXPECT_EQ(user.uid, "google-uid");
  EXPECT_EQ(user.provider, "Google");
  auto sent = transport_->SentTo("/auth/signin/google");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(sent[0].body)["idToken"], "google.jwt");
  // A new client reads the provider back from the file, so it must be stored and not merely set on
  // the result of the sign-in.
  EXPECT_EQ(NewClient()->CurrentUser()->provider, "Google");
}

TEST_F(HttpAuthServiceTest, ShortLivedTokensAreRefreshedBeforeTheyLapse) {
  server_.expires_in = 10;
  auto auth = NewClient();
  Done(auth->SignIn("a@b.test", "right"));
  // 9.5 of 10 seconds have passed, so the token is still valid for 500 ms and is renewed early.
  // The margin is not a plain tenth for every token: the hour-long one in the earlier test has 120
  // seconds left, inside its last 360, and is still used.
  now_ms_ += 9'500;  // within the last tenth of its life
  EXPECT_EQ(Done(auth->GetIdToken()), "id-2");
}

TEST_F(HttpAuthServiceTest, DamagedCredentialsFileMeansSignedOutWithAProblem) {
  std::filesystem::create_directories(folder_.path());
  std::ofstream(File()) << "{oops";
  auto auth = NewClient();
  EXPECT_FALSE(auth->CurrentUser());
  // The user is missing in both cases, but the problem text tells a damaged file from one that was
  // never written.
  EXPECT_NE(auth->StorageProblem(), "");
}

}  // namespace
}  // namespace cloud_test
