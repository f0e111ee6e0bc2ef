// The cloud clients against the real vorkan-server on a loopback port.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/cloud/cloud_clients.h"
#include "platform/cloud/credentials.h"
#include "platform/cloud/dev_google.h"
#include "platform/cloud/url.h"
#include "tests/integration/support/accounts.h"
#include "tests/integration/support/server_process.h"
#include "tests/support/tiny_http_server.h"

namespace {

using integration_test::ServerProcess;
using integration_test::UniqueEmail;
using test_support::TempFolder;
using namespace std::chrono_literals;

// Checks the cloud clients' accounts, saved credentials, token refresh, documents, shutdown and
// pauses between retries. Await and AwaitError turn an asynchronous task into a value or an error
// text within a time limit. The fixture's tests share one server and stay apart through their own
// data folders and unique addresses. The backoff tests use no game server: they aim the clients at
// a closed port, and one of them later opens a small HTTP server there.
constexpr auto kCallTimeout = 15s;

// Waits for `task` (bounded) and fails the test when it did not complete successfully.
template <class T>
T Await(const tasks::Task<T>& task) {
  // EXPECT is used because fatal assertions need a function that returns void, and this one
  // returns T.
  EXPECT_TRUE(task.Wait(kCallTimeout)) << "call did not end in time";
  if (!task.IsCompletedSuccessfully()) {
    ADD_FAILURE() << "call failed: " << task.Error();
    // There is no T to return after a failure. The exception ends the test body, and gtest reports
    // it as a failure.
    throw std::runtime_error("call failed: " + task.Error());
  }
  return task.Result();
}

// The error text of a task that must fault.
template <class T>
std::string AwaitError(const tasks::Task<T>& task) {
  EXPECT_TRUE(task.Wait(kCallTimeout)) << "call did not end in time";
  EXPECT_TRUE(task.IsFaulted()) << "expected a fault";
  return task.Error();
}

// One server for the suite: 1-second ID tokens so that expiry can be seen.
class CloudServerTest : public ::testing::Test {
 protected:
  // Runs once for the suite, so the tests share one server process; SetUp checks before each test
  // that it came up.
  static void SetUpTestSuite() {
    server_ = new ServerProcess({.dev_google = true, .flags = {"--token-lifetime", "1"}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_FALSE(server_->BaseUrl().empty()) << server_->Problem(); }

  std::unique_ptr<cloud::CloudClients> NewClients(const std::filesystem::path& data_folder) {
    // New clients on the same folder act as the next run of the game, and a different folder acts
    // as another device. The empty third option means no admin key, so document calls depend on
    // the signed-in user.
    return std::make_unique<cloud::CloudClients>(cloud::CloudClientOptions{server_->BaseUrl(), data_folder, {}, {}});
  }
  std::filesystem::path CredentialsFile(const TempFolder& f) const { return f.path() / cloud::kCredentialsFileName; }

  // GET /auth/me with `id_token`; the reply's status.
  int MeStatus(cloud::CurlHttpClient& http, const std::string& id_token) {
    cloud::HttpRequest request;
    request.url = cloud::JoinUrl(server_->BaseUrl(), "/auth/me");
    // Sends exactly the token it is given, so an expired one shows up as 401 and is not refreshed
    // on the way.
    request.headers.emplace_back("Authorization", "Bearer " + id_token);
    return Await(http.Send(request)).status;
  }

  static ServerProcess* server_;
};

ServerProcess* CloudServerTest::server_ = nullptr;

TEST_F(CloudServerTest, AccountLivesAcrossRestartsRefreshesAndEndsWithSignOut) {
  TempFolder game;
  std::string email = UniqueEmail("round");
  std::string uid;
  {
    // These clients are destroyed at the end of the block, so whatever the next ones know about
    // the account comes from the folder.
    auto first = NewClients(game.path());
    uid = Await(first->Auth()->CreateUser(email, "secret-pass")).uid;
    EXPECT_FALSE(uid.empty());
  }
  struct stat st {};
  ASSERT_EQ(::stat(CredentialsFile(game).c_str(), &st), 0);
  // The mask drops the file type bits; 0600 leaves read and write to the owner and nothing to
  // others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto clients = NewClients(game.path());  // the next run of the game
  auto current = clients->Auth()->CurrentUser();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->uid, uid);
  EXPECT_EQ(current->email, email);
  EXPECT_EQ(current->provider, "Vorkan");

  auto profile = clients->Store()->Root().Child("User").Child(uid);
  const std::string record = R"({"ID":")" + uid + R"(","Name":"Ali","Fish":250})";
  Await(profile.Write(record));
  auto read = Await(profile.Read());
  ASSERT_TRUE(read);
  // Compared as parsed JSON, so spacing and key order in the server's reply do not matter.
  EXPECT_EQ(nlohmann::json::parse(*read), nlohmann::json::parse(record));

  // Once the server refuses the old token, calls still work with a refreshed one.
  std::string old_token = cloud::LoadCredentials(CredentialsFile(game))->id_token;
  // Tokens last one second here. Asking every 100 ms for up to 10 s ends soon after expiry and
  // still allows for a slow machine.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (MeStatus(*clients->Http(), old_token) != 401 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(100ms);
  ASSERT_EQ(MeStatus(*clients->Http(), old_token), 401);
  // The saved token has just been refused, so this read can succeed only with a new one.
  EXPECT_TRUE(Await(profile.Read()));
  // The new token must also reach the file, or the next run would start with the refused one.
  std::string new_token = cloud::LoadCredentials(CredentialsFile(game))->id_token;
  EXPECT_NE(new_token, old_token);

  // Writing JSON null removes the record, and the read after it completes with no value rather
  // than an error.
  Await(profile.Write("null"));
  EXPECT_FALSE(Await(profile.Read()));

  Await(clients->Auth()->SignOut());
  EXPECT_FALSE(clients->Auth()->CurrentUser());
  EXPECT_FALSE(std::filesystem::exists(CredentialsFile(game)));
  // Calls after sign-out fault with this text, even through a reference made while the user was
  // signed in.
  EXPECT_EQ(AwaitError(profile.Read()), "no user is signed in");
  EXPECT_FALSE(NewClients(game.path())->Auth()->CurrentUser());
}

TEST_F(CloudServerTest, SignInOnAnotherDeviceFindsTheSameAccount) {
  TempFolder phone, tablet;
  std::string email = UniqueEmail("devices");
  auto a = NewClients(phone.path());
  auto b = NewClients(tablet.path());
  std::string uid = Await(a->Auth()->CreateUser(email, "secret-pass")).uid;
  EXPECT_EQ(Await(b->Auth()->SignIn(email, "secret-pass")).uid, uid);
  EXPECT_EQ(b->Auth()->CurrentUser()->uid, uid);
}

TEST_F(CloudServerTest, AuthErrorsArriveAsTheTaskErrorText) {
  TempFolder game;
  auto clients = NewClients(game.path());
  auto& auth = *clients->Auth();
  std::string taken = UniqueEmail("taken");
  Await(auth.CreateUser(taken, "secret-pass"));
  // The cases must start signed out, since each one checks that a refused call leaves no user and
  // no credentials file.
  Await(auth.SignOut());

  struct Case {
    const char* name;
    // Stored as a function so that the call starts inside the loop, under its own trace name, and
    // not while the table is being built.
    std::function<tasks::Task<cloud::AuthUser>()> call;
    std::string error;
  };
  const Case cases[] = {
      {"no e-mail", [&] { return auth.CreateUser("", "secret-pass"); }, "An email address must be provided."},
      {"no password", [&] { return auth.CreateUser(UniqueEmail("nopw"), ""); }, "A password must be provided."},
      {"bad e-mail", [&] { return auth.CreateUser("not-an-address", "secret-pass"); },
       "The email address is badly formatted."},
      {"taken", [&] { return auth.CreateUser(taken, "secret-pass"); },
       "The email address is already in use by another account."},
      {"wrong password", [&] { return auth.SignIn(taken, "wrong-pass"); },
       "The password is invalid or the user does not have a password."},
      {"unknown user", [&] { return auth.SignIn(UniqueEmail("nobody"), "secret-pass"); },
       "There is no user record corresponding to this identifier. The user may have been deleted."},
      {"bad google token", [&] { return auth.SignInWithGoogle("not.a.token"); },
       "The Google ID token is invalid or has expired."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AwaitError(c.call()), c.error);
    EXPECT_FALSE(auth.CurrentUser());
    EXPECT_FALSE(std::filesystem::exists(CredentialsFile(game)));
  }
}

TEST_F(CloudServerTest, GoogleSignInWithADevTokenKeepsOneAccountPerAddress) {
  TempFolder game;
  auto clients = NewClients(game.path());
  std::string email = UniqueEmail("google");
  std::string token = Await(cloud::RequestDevGoogleToken(*clients->Http(), server_->BaseUrl(), email));
  auto user = Await(clients->Auth()->SignInWithGoogle(token));
  EXPECT_EQ(user.provider, "Google");
  EXPECT_EQ(user.email, email);
  // Fresh clients on the same folder find the account, so a Google sign-in is saved like one with
  // a password.
  EXPECT_EQ(NewClients(game.path())->Auth()->CurrentUser()->uid, user.uid);

  std::string again = Await(cloud::RequestDevGoogleToken(*clients->Http(), server_->BaseUrl(), email));
  // A second token for the same address must lead to the same user ID and not to a second account.
  EXPECT_EQ(Await(clients->Auth()->SignInWithGoogle(again)).uid, user.uid);
}

TEST_F(CloudServerTest, TimeServiceAndAnalyticsAnswer) {
  TempFolder game;
  auto clients = NewClients(game.path());
  auto reply = Await(clients->Http()->Get(cloud::JoinUrl(server_->BaseUrl(), "/api/Time/current/zone"),
                                          "timeZone=Europe/Amsterdam"));
  EXPECT_EQ(reply.status, 200);
  // Parsed without exceptions, so a reply that is not JSON reaches the assertion below, which
  // prints it.
  auto time = nlohmann::json::parse(reply.body, nullptr, false);
  ASSERT_TRUE(time.is_object()) << reply.body;
  EXPECT_TRUE(time["dateTime"].is_string());
  EXPECT_EQ(time["timeZone"], "Europe/Amsterdam");

  Await(clients->Auth()->CreateUser(UniqueEmail("analytics"), "secret-pass"));
  Await(clients->Analytics()->LogEvent("select_content", {{"item_id", "MuiltyplayerClick"}}));
}

TEST_F(CloudServerTest, DocumentRefusalsArriveAsTheServersMessage) {
  TempFolder first_game, second_game;
  auto first = NewClients(first_game.path());
  auto second = NewClients(second_game.path());
  std::string uid = Await(first->Auth()->CreateUser(UniqueEmail("refusals"), "secret-pass")).uid;
  std::string other = Await(second->Auth()->CreateUser(UniqueEmail("refusals"), "secret-pass")).uid;
  auto root = first->Store()->Root();
  // Gives ten digits starting with 1: process 4321 gets 1000004321. The remainder stays below
  // 1000000000, so the number never grows longer.
  std::string short_id = std::to_string(1000000000 + (::getpid() % 1000000000));
  // The first player claims the short ID here; the second case then tries to write another owner
  // into the same entry.
  Await(root.Child("UIDs").Child(short_id).Write(R"({"OrignalID":")" + uid + R"("})"));

  struct Case {
    const char* name;
    std::function<tasks::Task<tasks::Unit>()> write;
    std::string error;
  };
  const Case cases[] = {
      {"not json", [&] { return root.Child("User").Child(uid).Write("{not json"); },
       "The request body is not valid JSON."},
      {"taken short id",
       [&] {
         return second->Store()->Root().Child("UIDs").Child(short_id).Write(R"({"OrignalID":")" + other + R"("})");
       },
       "The entry already exists."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AwaitError(c.write()), c.error);
  }

  // The server answers an oversized body before reading it; the write faults
  // with the server's text and the connection pool recovers.
  EXPECT_EQ(AwaitError(root.Child("User").Child(uid).Write(std::string(1024 * 1024 + 16, ' '))),
            "The request body is too large.");
  // An ordinary write straight after the refusal shows that the same clients can still be used.
  Await(root.Child("User").Child(uid).Write(R"({"ID":")" + uid + R"("})"));
}

TEST_F(CloudServerTest, DroppingTheClientsWithCallsInFlightEndsThemAll) {
  TempFolder game;
  auto clients = NewClients(game.path());
  Await(clients->Auth()->CreateUser(UniqueEmail("shutdown"), "secret-pass"));
  // The task handles are kept outside the clients, so their state can still be asked after the
  // clients are gone.
  std::vector<tasks::Task<std::optional<std::string>>> reads;
  for (int i = 0; i < 50; ++i) {
    std::string id = "x";
    id += std::to_string(i);
    reads.push_back(clients->Store()->Root().Child("User").Child(id).Read());
  }
  // Destroys the clients without waiting for the reads. The loop below does not wait either, so
  // each task must have ended by now.
  clients.reset();
  for (const auto& r : reads) {
    ASSERT_TRUE(r.IsCompleted());  // completed, faulted or canceled before the destructor returned
  }
}

// A port on which nothing listens.
int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address has port 0, which lets the system choose a free port on bind; getsockname
  // then tells which one. The socket never listens and is closed before the port is returned.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

TEST(CloudBackoffTest, ImmediateRetriesAgainstAClosedPortAreSpacedOut) {
  TempFolder game;
  std::string base = "http://127.0.0.1:" + std::to_string(ClosedPort());
  // With an admin key the read needs no signed-in user, so it gets as far as the connection. Its
  // value does not matter, as nothing answers.
  cloud::CloudClients clients({base, game.path(), std::string("unused-key"), {}});
  auto doc = clients.Store()->Root().Child("User/x");

  // The game's own loop: retry at once after every failed read.
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  std::vector<Clock::duration> failures;
  int pending_right_after_call = 0;
  // The limit of 100 failures ends the loop early if the clients stop pausing, and the count check
  // below then fails.
  while (Clock::now() - start < 2500ms && failures.size() < 100) {
    auto read = doc.Read();
    // Counts the calls that came back before their task had ended, which shows that the pause is
    // spent in the task and not in the caller.
    if (!read.IsCompleted()) ++pending_right_after_call;
    ASSERT_TRUE(read.Wait(5s));
    ASSERT_TRUE(read.IsFaulted());
    // rfind with position 0 tests the start of the text, so the details after the address may
    // vary.
    EXPECT_EQ(read.Error().rfind("could not reach " + base, 0), 0u) << read.Error();
    failures.push_back(Clock::now() - start);
  }
  // 50 ms doubling to 2 s: about six attempts in 2.5 s, never dozens.
  EXPECT_GE(failures.size(), 4u);
  // With pauses of 50, 100, 200, 400 and 800 ms, failures come at about 0, 50, 150, 350, 750 and
  // 1550 ms. The read started at 1550 ms waits 1600 ms more and ends after the loop's time, which
  // makes seven. The range from 4 to 10 leaves room for slow machines.
  EXPECT_LE(failures.size(), 10u);
  EXPECT_GE(pending_right_after_call, static_cast<int>(failures.size()) - 1);  // the caller was never blocked
  // Starts at 2 because comparing two gaps takes three moments.
  for (std::size_t i = 2; i < failures.size(); ++i) {
    auto gap = failures[i] - failures[i - 1];
    auto previous = failures[i - 1] - failures[i - 2];
    EXPECT_GE(gap + 40ms, previous) << "attempt " << i;  // grows, give or take scheduling noise
  }
  if (failures.size() >= 2) {
    // The last gap should be the longest, about 1600 ms in the trace above; 300 ms is enough to
    // show that the pauses grew.
    EXPECT_GE(failures.back() - failures[failures.size() - 2], 300ms);
  }
}

TEST(CloudBackoffTest, AnAnswerEndsThePause) {
  TempFolder game;
  int port = ClosedPort();
  std::string base = "http://127.0.0.1:" + std::to_string(port);
  cloud::CloudClients clients({base, game.path(), std::string("unused-key"), {}});
  auto doc = clients.Store()->Root().Child("User/x");
  // The pause doubles with each failure: 50, 100, 200, 400 and, after the fifth, 800 ms.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(doc.Read().Wait(5s));  // the pause is now 800 ms
  {
    // Takes over the port the clients have been failing on, and gives it up at the end of this
    // block.
    test_support::TinyHttpServer server(port);
    ASSERT_TRUE(server.Listening());
    // One call probes the server; those held behind it go out once it answers.
    std::vector<tasks::Task<std::optional<std::string>>> reads;
    // The five reads are started together without waiting, so they all meet the pause left by the
    // failures above.
    for (int i = 0; i < 5; ++i) reads.push_back(doc.Read());
    for (auto& r : reads) {
      ASSERT_TRUE(r.Wait(5s));
      ASSERT_TRUE(r.IsCompletedSuccessfully()) << r.Error();
      // An answer that holds no document still counts as contact with the server, and the read
      // succeeds without a value.
      EXPECT_FALSE(r.Result());
    }
  }
  // Unreachable again: the first failure is reported at once and the next
  // attempt waits only the first, short pause.
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(doc.Read().Wait(5s));
  ASSERT_TRUE(doc.Read().Wait(5s));
  // After a reset the two reads take about 0 and 50 ms. Had the 800 ms pause survived the answer,
  // waiting it out even once would pass the limit of 400 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 400ms);
}

}  // namespace
