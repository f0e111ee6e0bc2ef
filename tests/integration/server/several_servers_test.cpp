// Several servers over one PostgreSQL database, and what the store does when
// the database goes away, refuses the server or was set up by a newer one.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "tests/integration/support/accounts.h"
#include "tests/integration/support/http_client.h"
#include "tests/integration/support/marking_writers.h"
#include "tests/integration/support/players.h"
#include "tests/integration/support/postgres_server.h"
#include "tests/integration/support/process.h"
#include "tests/integration/support/server_process.h"
#include "tests/support/read_text.h"

namespace integration_test {
namespace {

// A fresh database on the binary's PostgreSQL, and the flags of a server on it.
struct SharedDatabase {
  // Must stay declared before name, whose initializer calls CreateDatabase() through it. The
  // PostgreSQL instance is shared with the other tests; only the database is this object's own.
  PostgresServer& postgres = *SharedPostgres();
  std::string name = postgres.CreateDatabase();
  std::vector<std::string> Flags(std::vector<std::string> more = {}) const {
    // The store flag goes in front of the caller's: Flags({"--signin-max-failures", "3"}) gives
    // --store, the URL, --signin-max-failures, 3. Calls on one SharedDatabase name the same
    // database, which is what joins the servers.
    more.insert(more.begin(), {"--store", postgres.ConnectionUrl(name)});
    return more;
  }
};

// Two servers that share a database and an admin key but not a data folder, so what one knows of
// the other's work has to come through the database. Members are built in this order and destroyed
// in reverse: the database, folder and key exist before the servers whose flags use them, and
// outlast them. GoogleTest makes a new fixture for each test, so each starts with a database of
// its own.
class TwoServersTest : public ::testing::Test {
 protected:
  SharedDatabase database;
  TempFolder dir;
  AdminKeyFile key;
  ServerProcess a{{.data = dir.path() / "a", .flags = database.Flags(key.Flags())}};
  ServerProcess b{{.data = dir.path() / "b", .flags = database.Flags(key.Flags())}};
  // The clients are made before a test can check that its servers started. That is why the tests
  // first assert that both base URLs are non-empty, and print Problem() if one is not.
  HttpClient on_a{a.BaseUrl()};
  HttpClient on_b{b.BaseUrl()};
};

// Conditional writers on both servers over one record: each server's check
// sees the other's commits, so every change is kept.
TEST_F(TwoServersTest, ConditionalWritersOnBothServersAllKeepTheirChange) {
  ASSERT_FALSE(a.BaseUrl().empty()) << a.Problem();
  ASSERT_FALSE(b.BaseUrl().empty()) << b.Problem();
  constexpr int kWriters = 64;
  const std::string admin = "Admin " + key.Key();
  // The writers need a record to start from: an empty Marks array, stored through A alone although
  // half the point is that B works on it too.
  ASSERT_EQ(on_a.put("/db/Shared/record", R"({"Marks":[]})", admin).status, 200);
  const MarkingOutcome outcome = mark_concurrently({a.BaseUrl(), b.BaseUrl()}, "/db/Shared/record", admin, kWriters);
  // Conflicts are expected when 64 writers share one record, so their number is only printed. What
  // must be zero is odd replies and writers that gave up; either would also explain a missing mark
  // below.
  EXPECT_EQ(outcome.unexpected, 0);
  EXPECT_EQ(outcome.gave_up, 0);
  // A write based on an outdated copy would erase another writer's mark, so comparing the stored
  // marks with the full set shows a lost update even when each reply looked fine.
  EXPECT_EQ(stored_marks(on_b, "/db/Shared/record", admin), every_mark(kWriters)) << outcome.conflicts << " conflicts";
}

TEST_F(TwoServersTest, AccountsTokensAndSignOutHoldOnBoth) {
  ASSERT_FALSE(a.BaseUrl().empty()) << a.Problem();
  ASSERT_FALSE(b.BaseUrl().empty()) << b.Problem();
  const Player player = sign_up(on_a, "shared");
  // B knows the account, and A's ID token.
  auto signed_in = on_b.post("/auth/signin", {{"email", player.email}, {"password", "secret-pass"}});
  ASSERT_EQ(signed_in.status, 200) << signed_in.body;
  // The token was issued by A and B never saw it made. B can accept it because servers without a
  // key file of their own use the signing key kept in the database.
  auto me = on_b.get("/auth/me", bearer(player.id_token));
  ASSERT_EQ(me.status, 200) << me.body;
  EXPECT_EQ(me.json()["uid"], player.uid);
  // A refresh token made on A is rotated on B, and the old one is then used up on A.
  auto refreshed = on_b.post("/auth/refresh", {{"refreshToken", player.refresh_token}});
  ASSERT_EQ(refreshed.status, 200) << refreshed.body;
  EXPECT_EQ(on_a.post("/auth/refresh", {{"refreshToken", player.refresh_token}}).status, 400);
  // Signing out on B revokes the tokens everywhere.
  const std::string fresh_refresh = refreshed.json()["refreshToken"];
  // Two refresh tokens are live at this point: the one rotated on B and the one from the separate
  // sign-in on B. Signing out with A's ID token has to end both, so both are tried on A
  // afterwards.
  const std::string b_refresh = signed_in.json()["refreshToken"];
  EXPECT_EQ(on_b.send("POST", "/auth/signout", "", bearer(player.id_token)).status, 200);
  EXPECT_EQ(on_a.post("/auth/refresh", {{"refreshToken", fresh_refresh}}).status, 400);
  EXPECT_EQ(on_a.post("/auth/refresh", {{"refreshToken", b_refresh}}).status, 400);
}

TEST_F(TwoServersTest, AReadOnOneServerSeesTheWriteTheOtherAcknowledged) {
  ASSERT_FALSE(a.BaseUrl().empty()) << a.Problem();
  ASSERT_FALSE(b.BaseUrl().empty()) << b.Problem();
  const Player player = sign_up(on_a, "profile");
  const std::string path = "/db/User/" + player.uid;
  // Even rounds write on A and read on B, odd rounds the reverse. There is no wait or retry
  // between the two, so a server answering from an outdated copy of its own would fail the test.
  for (int i = 0; i < 50; ++i) {
    // Each server writes in turn and the other reads at once.
    HttpClient& writer = i % 2 ? on_b : on_a;
    HttpClient& reader = i % 2 ? on_a : on_b;
    // Fish differs in each round, so the previous round's document cannot pass for the new one.
    // The comparison is on the exact text: a document must come back as it was sent, not merely as
    // equal JSON.
    const std::string text = R"({"ID":")" + player.uid + R"(","Fish":)" + std::to_string(i) + "}";
    ASSERT_EQ(writer.put(path, text, bearer(player.id_token)).status, 200);
    ASSERT_EQ(reader.get(path, bearer(player.id_token)).body, text) << "write " << i;
  }
}

// Reads of many documents at once, which the store asks for together: each
// reader gets its own document as last acknowledged (by either server), even
// when its key needs quoting in the database, and a missing one reads null.
TEST_F(TwoServersTest, ConcurrentReadsEachSeeTheirOwnDocumentAsLastWritten) {
  ASSERT_FALSE(a.BaseUrl().empty()) << a.Problem();
  ASSERT_FALSE(b.BaseUrl().empty()) << b.Problem();
  const std::string admin = "Admin " + key.Key();
  // Keys as typed, and as they go in a URL.
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"plain", "plain"},       {"quote\"d", "quote%22d"},       {"back\\slash", "back%5Cslash"},
      {"{braced}", "%7Bbraced%7D"}, {"a,b", "a%2Cb"},               {"NULL", "NULL"},
      {"with space", "with%20space"}, {"\xd9\x86\xd9\x87\xd8\xb1", "%D9%86%D9%87%D8%B1"}};
  constexpr int kRounds = 20;
  std::mutex mutex;
  std::vector<std::string> wrong;
  std::vector<std::thread> readers;
  for (const auto& [name, encoded] : keys) {
    // Each thread holds its own copy of the key. The rest is captured by reference, which is valid
    // because the threads are joined before those locals go away.
    readers.emplace_back([&, name = name, encoded = encoded] {
      HttpClient http_a(a.BaseUrl()), http_b(b.BaseUrl());
      const std::string path = "/db/Reads/" + encoded;
      for (int round = 0; round < kRounds; ++round) {
        HttpClient& writer = round % 2 ? http_b : http_a;
        HttpClient& reader = round % 2 ? http_a : http_b;
        // nlohmann::json sorts object keys and dumps without spaces, so the text is predictable,
        // such as {"key":"plain","round":0}. It names both key and round, so another reader's
        // document and an outdated one both show up as a mismatch.
        const std::string text = nlohmann::json{{"key", name}, {"round", round}}.dump();
        const int put = writer.put(path, text, admin).status;
        const std::string read = reader.get(path, admin).body;
        // Nothing writes a path ending in -missing. Asking for it amid the other reads checks that
        // a gap in a joint answer does not shift a neighbour's document into its place.
        const std::string missing = reader.get(path + "-missing", admin).body;
        if (put != 200 || read != text || missing != "null") {
          // The list is shared by the reader threads, so adding to it takes the lock; after the
          // joins it is read without one.
          std::lock_guard lock(mutex);
          wrong.push_back(name + " round " + std::to_string(round) + ": put " + std::to_string(put) + ", read " +
                          read + ", missing " + missing);
        }
      }
    });
  }
  for (auto& reader : readers) reader.join();
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong reads, the first: " << wrong.front();
}

TEST_F(TwoServersTest, ShortIdsAreCreatedOnceAcrossServers) {
  ASSERT_FALSE(a.BaseUrl().empty()) << a.Problem();
  ASSERT_FALSE(b.BaseUrl().empty()) << b.Problem();
  // Both servers race to create the same short IDs: each is created once.
  std::atomic<int> created{0}, refused{0};
  // Runs once per server with the same 30 IDs, 1000000000 to 1000000029. A new player signs up for
  // each attempt, so the two sides never compete with the same account.
  auto race = [&](HttpClient& http, int side) {
    for (int i = 0; i < 30; ++i) {
      const Player player = sign_up(http, "short" + std::to_string(side));
      const std::string short_id = "/db/UIDs/" + std::to_string(1000000000 + i);
      auto reply = http.put(short_id, nlohmann::json{{"OrignalID", player.uid}}.dump(), bearer(player.id_token));
      // A reply with any other status is still counted as refused below, but it has already failed
      // the test here.
      EXPECT_TRUE(reply.status == 200 || reply.status == 409) << reply.status << " " << reply.body;
      (reply.status == 200 ? created : refused)++;
    }
  };
  // The second side runs on its own thread with its own client, while this thread drives A; run
  // one after the other, the two would not race.
  std::thread other([&] {
    HttpClient http(b.BaseUrl());
    race(http, 1);
  });
  race(on_a, 0);
  other.join();
  // 60 attempts on 30 IDs: one 200 and one 409 for each ID. More than 30 created would mean that
  // both servers accepted the same ID.
  EXPECT_EQ(created.load(), 30);
  EXPECT_EQ(refused.load(), 30);
}

TEST_F(TwoServersTest, AdCountsAreTheSumOfBothServers) {
  ASSERT_FALSE(a.BaseUrl().empty()) << a.Problem();
  ASSERT_FALSE(b.BaseUrl().empty()) << b.Problem();
  const nlohmann::json request = {{"format", "rewarded"}, {"unit", "shop-reward"}, {"user", "u1"}};
  double paid = 0;
  // Each ad is reported to the server that served it: its impression, then its own reward.
  for (HttpClient* http : {&on_a, &on_b, &on_b}) {
    auto served = http->post("/ads/request", request);
    ASSERT_EQ(served.status, 200);
    const nlohmann::json ad = served.json()["ad"];
    nlohmann::json report = {{"format", "rewarded"}, {"unit", "shop-reward"}, {"ad", ad["id"]}, {"event", "impression"}};
    ASSERT_EQ(http->post("/ads/event", report).status, 200);
    // The same report is sent again as the reward: the event is replaced, and the amount is the
    // one the server offered with this ad.
    report["event"] = "reward";
    report["amount"] = ad["reward"]["amount"];
    paid += ad["reward"]["amount"].get<double>();
    ASSERT_EQ(http->post("/ads/event", report).status, 200);
  }
  // Counts are written with the next batch: the totals have them once it commits.
  nlohmann::json unit = nlohmann::json::object();
  // Polls up to 400 times with 50 ms between tries, about 20 seconds of waiting, and leaves as
  // soon as the three requests are counted.
  for (int i = 0; i < 400 && unit.value("request", 0) < 3; ++i) {
    auto stats = on_a.get("/ads/stats", "Admin " + key.Key()).json();
    ASSERT_TRUE(stats.contains("units")) << stats;
    for (const auto& u : stats["units"])
      if (u["unit"] == "shop-reward") unit = u;
    if (unit.value("request", 0) < 3) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(unit.value("request", 0), 3) << unit;
  EXPECT_EQ(unit.value("reward", 0), 3) << unit;
  // Sums of doubles can differ in the last bits with the order of adding, hence a comparison that
  // allows for rounding.
  EXPECT_DOUBLE_EQ(unit.value("reward_amount", 0.0), paid) << unit;
}

TEST(TwoServers, FailedSignInsAreCountedAcrossBoth) {
  SharedDatabase database;
  TempFolder dir;
  // Set up without the fixture because both servers need the lower limit of 3 failures.
  const auto flags = database.Flags({"--signin-max-failures", "3"});
  ServerProcess a({.data = dir.path() / "a", .flags = flags});
  ServerProcess b({.data = dir.path() / "b", .flags = flags});
  HttpClient on_a(a.BaseUrl()), on_b(b.BaseUrl());
  const Player player = sign_up(on_a, "limited");
  const nlohmann::json wrong = {{"email", player.email}, {"password", "wrong-pass"}};
  const nlohmann::json right = {{"email", player.email}, {"password", "secret-pass"}};
  // The failures go to A, B and A, so A has seen two and B one. Neither reaches the limit of 3 by
  // its own count; only a shared count can lock the account.
  EXPECT_EQ(on_a.post("/auth/signin", wrong).status, 400);
  EXPECT_EQ(on_b.post("/auth/signin", wrong).status, 400);
  EXPECT_EQ(on_a.post("/auth/signin", wrong).status, 400);
  // Three failures in all, on two servers: both refuse even the right password.
  EXPECT_EQ(on_b.post("/auth/signin", right).error_message(),
            "Too many unsuccessful sign-in attempts. Please try again later.");
  EXPECT_EQ(on_a.post("/auth/signin", right).error_message(),
            "Too many unsuccessful sign-in attempts. Please try again later.");
}

TEST(SigningKeyFile, ServersWithTheSameKeyFileTakeEachOthersTokensAndItComesBeforeTheDatabasesKey) {
  SharedDatabase database;
  TempFolder dir;
  // A key file as a data folder keeps it.
  { ServerProcess maker({.data = dir.path() / "maker", .flags = {"--store", "sqlite:" + (dir.path() / "maker").string()}}); }
  // The maker runs on SQLite in its own folder, so its key has nothing to do with the one in the
  // PostgreSQL database. It goes out of scope before A and B start; only the key file is used from
  // here on.
  const std::string key_file = (dir.path() / "maker" / "id-token-signing.key").string();
  ServerProcess a({.data = dir.path() / "a", .flags = database.Flags({"--signing-key-file", key_file})});
  ServerProcess b({.data = dir.path() / "b", .flags = database.Flags({"--signing-key-file", key_file})});
  ServerProcess c({.data = dir.path() / "c", .flags = database.Flags()});
  HttpClient on_a(a.BaseUrl()), on_b(b.BaseUrl()), on_c(c.BaseUrl());
  const Player player = sign_up(on_a, "keyed");
  EXPECT_EQ(on_b.get("/auth/me", bearer(player.id_token)).status, 200);
  // C shares the database, so the account itself is known to it. The 401 therefore comes from the
  // token's signature, which shows that A signed with the file's key and not with the database's.
  EXPECT_EQ(on_c.get("/auth/me", bearer(player.id_token)).status, 401) << "C signs with the database's key";
  EXPECT_EQ(test_support::ReadText(dir.path() / "a" / "id-token-public.key"),
            test_support::ReadText(dir.path() / "maker" / "id-token-public.key"));
}

// Writes that an admin client sends until told to stop; what was acknowledged,
// and whether any write was acknowledged while the database was down.
class WriteLoad {
 public:
  // The thread starts in the constructor body, once the members are initialised, because Run()
  // uses the flags and counters straight away.
  WriteLoad(const std::string& url, std::string admin) : url_(url), admin_(std::move(admin)) {
    thread_ = std::thread([this] { Run(); });
  }
  // A test that returns early on a failed assertion still joins here; destroying a std::thread
  // that is joinable would end the whole process.
  ~WriteLoad() { Stop(); }
  // May be called more than once: the test calls it and the destructor does again. The loop sees
  // the flag only after the request in progress has been answered.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Set by the test after the database has stopped and cleared before it is started again, so the
  // flag is true only while the database is really down.
  std::atomic<bool> database_down{false};
  std::atomic<int> acknowledged_while_down{0};
  std::atomic<int> failures{0};
  std::atomic<int> acknowledged_count{0};
  std::map<std::string, int> acknowledged;  // read after Stop()

 private:
  void Run() {
    HttpClient http(url_);
    for (int i = 0; i < 20000 && !stop_; ++i) {
      // Read before the request and again after the reply. A write sent just before the stop, or
      // answered after the flag was cleared, may rightly succeed and is not counted as
      // acknowledged while down.
      const bool down = database_down;
      // The writes rotate over 16 documents, so number 35 goes to d3 after 3 and 19. Within one
      // document the sequence number only grows, which the final check relies on.
      const std::string path = "/db/Load/d" + std::to_string(i % 16);
      auto reply = http.put(path, R"({"seq":)" + std::to_string(i) + "}", admin_);
      if (reply.status == 200) {
        // Keeps the latest acknowledged number for each path. The map has no lock, so another
        // thread may read it only once Stop() has joined this one.
        acknowledged[path] = i;
        acknowledged_count++;
        if (down && database_down) acknowledged_while_down++;
      } else {
        failures++;
        EXPECT_TRUE(reply.status == 500 || reply.status == 503) << reply.status << " " << reply.body;
        EXPECT_FALSE(reply.error_message().empty()) << reply.body;
      }
    }
  }
  std::string url_;
  std::string admin_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(DatabaseOutage, WritesFailWhileItIsDownAndTheServerReconnectsByItself) {
  SharedDatabase database;
  TempFolder dir;
  AdminKeyFile key;
  const std::string admin = "Admin " + key.Key();
  ServerProcess server({.data = dir.path() / "data", .flags = database.Flags(key.Flags())});
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  // Declared after the server, so it is destroyed first and its thread is joined while the server
  // object still exists.
  WriteLoad load(server.BaseUrl(), admin);
  HttpClient http(server.BaseUrl());
  // Some writes go through before the database stops.
  for (int i = 0; i < 3000 && load.acknowledged_count == 0; ++i) ::usleep(10000);
  // Stop first, then set the flag: the other way round, a write committed just before the stop
  // could count as acknowledged while down.
  database.postgres.StopImmediately();
  load.database_down = true;
  for (int i = 0; i < 3000 && load.failures == 0; ++i) ::usleep(10000);
  // Not a fatal assertion, so the test goes on to Start() below. Returning here would leave the
  // shared PostgreSQL stopped for the tests that follow.
  EXPECT_GT(load.failures.load(), 0) << "no write failed while the database was down";
  EXPECT_EQ(http.get("/healthz").status, 200) << "the server itself stays up";
  EXPECT_EQ(http.get("/db/Load/after", admin).status, 500) << "a failed read passed for nothing stored";
  // Cleared before the start, since writes may succeed again from the moment the database accepts
  // connections.
  load.database_down = false;
  database.postgres.Start();
  // The server takes writes again without a restart.
  bool recovered = false;
  for (int i = 0; i < 300 && !recovered; ++i) {
    // The load writes only d0 to d15, so nothing overwrites this document and its exact text can
    // be checked afterwards.
    recovered = http.put("/db/Load/after", R"({"seq":1})", admin).status == 200;
    if (!recovered) ::usleep(100000);
  }
  EXPECT_TRUE(recovered);
  // Reads on the same server come back at once too.
  EXPECT_EQ(http.get("/db/Load/after", admin).body, R"({"seq":1})");
  load.Stop();
  EXPECT_EQ(load.acknowledged_while_down.load(), 0);
  // Every acknowledged write is there, on a fresh server too.
  ServerProcess again({.data = dir.path() / "again", .flags = database.Flags(key.Flags())});
  HttpClient fresh(again.BaseUrl());
  ASSERT_FALSE(load.acknowledged.empty());
  for (const auto& [path, seq] : load.acknowledged) {
    auto doc = fresh.get(path, admin).json();
    ASSERT_TRUE(doc.is_object()) << path;
    // At least, not exactly: a write can commit and still be answered with an error when the
    // connection breaks before the reply. With 35 acknowledged for d3 and 51 committed but
    // reported as failed, the stored 51 is correct.
    EXPECT_GE(doc["seq"].get<int>(), seq) << path;
  }
}

// The database ends the server's connections under concurrent GETs: a read
// whose connection broke answers 500, never "nothing stored" or another
// text, and the next reads open a new connection by themselves.
TEST(DatabaseOutage, ReadsWhoseConnectionTheDatabaseEndsFailAndTheNextReconnect) {
  SharedDatabase database;
  TempFolder dir;
  AdminKeyFile key;
  const std::string admin = "Admin " + key.Key();
  ServerProcess server({.data = dir.path() / "data", .flags = database.Flags(key.Flags())});
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  HttpClient http(server.BaseUrl());
  const std::string body = R"({"kept":true})";
  ASSERT_EQ(http.put("/db/Reads/doc", body, admin).status, 200);

  constexpr int kReaders = 4;
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0}, failed{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r)
    readers.emplace_back([&] {
      HttpClient client(server.BaseUrl());
      for (int i = 0; i < 20000 && !stop; ++i) {
        const HttpReply reply = client.get("/db/Reads/doc", admin);
        if (reply.status == 200) {
          EXPECT_EQ(reply.body, body);
          answered++;
        } else {
          EXPECT_EQ(reply.status, 500) << reply.body;
          failed++;
        }
      }
    });
  // Ends the connections to this test's database only, leaving other databases alone, and spares
  // the session that runs the statement so that it can finish.
  const std::string end_connections = "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = '" +
                                      database.name + "' AND pid <> pg_backend_pid()";
  for (int round = 0; round < 5; ++round) {
    const int before = answered;
    // Waits up to about 5 seconds for 50 more successful reads before each cut, so that the
    // connections ended are ones in use again after the previous round.
    for (int i = 0; i < 500 && answered < before + 50; ++i) ::usleep(10000);
    database.postgres.Sql(database.name, end_connections);
  }
  stop = true;
  for (auto& reader : readers) reader.join();
  EXPECT_GT(answered.load(), 0);
  EXPECT_GT(failed.load(), 0) << "no read met an ended connection";
  // The reads come back without a restart.
  bool recovered = false;
  for (int i = 0; i < 100 && !recovered; ++i) {
    recovered = http.get("/db/Reads/doc", admin).body == body;
    if (!recovered) ::usleep(50000);
  }
  EXPECT_TRUE(recovered) << failed.load() << " reads failed";
}

TEST(DamagedRows, AreRefusedWith500AndNamedInTheLogAsOnSqlite) {
  SharedDatabase database;
  TempFolder dir;
  AdminKeyFile key;
  const std::string admin = "Admin " + key.Key();
  // The server's error output is kept because the test looks for the damaged rows in it at the
  // end.
  ServerProcess server({.data = dir.path() / "data", .flags = database.Flags(key.Flags()), .keep_errors = true});
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  HttpClient http(server.BaseUrl());
  // Each account has one role: the first gets a damaged password hash, the second a damaged
  // refresh token, and the third stays untouched to show that the damage does not spread.
  const Player a = sign_up(http, "damaged"), b = sign_up(http, "damaged"), intact = sign_up(http, "intact");
  ASSERT_EQ(http.put("/db/Damaged/doc", R"({"n":1})", admin).status, 200);
  ASSERT_EQ(http.put("/db/Damaged/other", R"({"n":2})", admin).status, 200);
  auto& pg = database.postgres;
  pg.Sql(database.name, "UPDATE docs SET body = '\\x7b226e223a397d' WHERE path = 'Damaged/doc'");
  pg.Sql(database.name, "UPDATE accounts SET password_hash = password_hash || 'x' WHERE uid = '" + a.uid + "'");
  // An expiry moved by one is still a plausible value. Expecting a 500 for it means that a changed
  // row must be recognised, not just one that cannot be parsed.
  pg.Sql(database.name, "UPDATE refresh_tokens SET expires_at = expires_at + 1 WHERE uid = '" + b.uid + "'");

  const HttpReply doc = http.get("/db/Damaged/doc", admin);
  // The folder also holds an intact document, yet the listing has to fail as a whole rather than
  // leave out the damaged one unnoticed.
  const HttpReply children = http.get("/db/Damaged", admin);
  const HttpReply signin = http.post("/auth/signin", {{"email", a.email}, {"password", "secret-pass"}});
  const HttpReply refresh = http.post("/auth/refresh", {{"refreshToken", b.refresh_token}});
  // The client gets the same general message in all four cases; which row is damaged is told only
  // in the log.
  for (const HttpReply* reply : {&doc, &children, &signin, &refresh}) {
    EXPECT_EQ(reply->status, 500) << reply->body;
    EXPECT_EQ(reply->error_message(), "An internal error has occurred.");
  }
  EXPECT_EQ(http.get("/db/Damaged/other", admin).body, R"({"n":2})");
  EXPECT_EQ(http.post("/auth/signin", {{"email", intact.email}, {"password", "secret-pass"}}).status, 200);
  // The server is stopped before its output is read, so the log is complete.
  server.Stop();
  const std::string errors = server.Errors();
  for (const std::string& logged : {std::string("event=document_damaged path=\"Damaged/doc\""),
                                    "event=row_damaged table=\"accounts\" uid=\"" + a.uid + "\"",
                                    "event=row_damaged table=\"refresh_tokens\" uid=\"" + b.uid + "\""})
    EXPECT_NE(errors.find(logged), std::string::npos) << logged << "\n" << errors;
}

// Starts the server on `store` and expects it to exit at once with a message
// that contains `expected` (never to hang or crash).
void ExpectRefusedStart(const std::string& store, const std::string& expected) {
  TempFolder dir;
  const ProcessResult result = RunProcess(
      ServerProcess::BinaryPath(),
      {"--listen", "127.0.0.1:0", "--data", (dir.path() / "data").string(), "--store", store, "--threads", "2"}, {},
      std::chrono::seconds(60));
  // A hang and a crash are non-zero results too, so this check alone would let them pass. The
  // special codes -2 and -1 are ruled out separately below.
  EXPECT_NE(result.exit_code, 0) << store;
  EXPECT_NE(result.exit_code, -2) << "the server hung on " << store;
  EXPECT_NE(result.exit_code, -1) << "the server crashed on " << store;
  EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
}

TEST(StoreRefused, BadConnectionStringsRefusingDatabasesAndNewerSchemas) {
  PostgresServer& postgres = *SharedPostgres();
  const std::string url = postgres.ConnectionUrl("postgres");
  // Takes the host part and what follows it, so the URLs below reach the same PostgreSQL with a
  // different database or user. The URL must contain ?host=, or substr throws.
  const std::string socket = url.substr(url.find("?host="));
  ExpectRefusedStart("mysql://somewhere/db", "--store");
  ExpectRefusedStart("postgresql://[broken", "cannot connect to PostgreSQL");
  ExpectRefusedStart("postgresql:///no_such_database" + socket + "&user=vorkan", "no_such_database");
  ExpectRefusedStart("postgresql:///postgres" + socket + "&user=nobody_here", "nobody_here");
  ExpectRefusedStart("postgresql:///postgres?host=/nonexistent-folder", "cannot connect to PostgreSQL");

  SharedDatabase database;
  {
    TempFolder dir;
    ServerProcess first({.data = dir.path() / "data", .flags = database.Flags()});
    // The first server has to start properly, since it creates the schema whose version is read
    // and then raised below.
    ASSERT_FALSE(first.BaseUrl().empty()) << first.Problem();
  }
  EXPECT_EQ(postgres.Sql(database.name, "SELECT version FROM vorkan_schema"), "1\n");
  // 99 is above the version 1 just read, so the database now looks as if a newer server had set it
  // up.
  postgres.Sql(database.name, "UPDATE vorkan_schema SET version = 99");
  ExpectRefusedStart(postgres.ConnectionUrl(database.name), "schema is version 99, newer than this server's");
}

TEST(StoreRoles, ARoleThatMayNotCreateTablesServesADatabaseSetUpBefore) {
  SharedDatabase database;
  TempFolder dir;
  {
    ServerProcess owner({.data = dir.path() / "owner", .flags = database.Flags()});
    ASSERT_FALSE(owner.BaseUrl().empty()) << owner.Problem();
  }
  auto& pg = database.postgres;
  // Roles belong to the whole PostgreSQL instance, not to one database, so the name includes the
  // database's to keep it from clashing with another test's role.
  const std::string role = "app_" + database.name;
  pg.Sql(database.name, "CREATE ROLE " + role + " LOGIN");
  // Taken from PUBLIC because each role has PUBLIC's rights; without this the new role might still
  // be able to create tables.
  pg.Sql(database.name, "REVOKE CREATE ON SCHEMA public FROM PUBLIC");
  // Covers only the tables that exist when it runs, so the owner's server must have created them
  // first.
  pg.Sql(database.name, "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role);
  pg.Sql(database.name, "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + role);
  std::string url = pg.ConnectionUrl(database.name);
  // Cuts the URL before its user and appends the restricted role: a connection as the original
  // user would prove nothing about the role's rights.
  url = url.substr(0, url.find("&user=")) + "&user=" + role;
  ServerProcess app({.data = dir.path() / "app", .flags = {"--store", url}});
  ASSERT_FALSE(app.BaseUrl().empty()) << app.Problem();
  HttpClient http(app.BaseUrl());
  // Starting is not enough: the sign-up and the write below make the server store data with the
  // granted rights alone.
  const Player player = sign_up(http, "restricted");
  EXPECT_EQ(http.put("/db/User/" + player.uid, R"({"ID":")" + player.uid + R"("})", bearer(player.id_token)).status,
            200);
}

}  // namespace
}  // namespace integration_test
