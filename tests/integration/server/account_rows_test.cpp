// The account server's rows against damage between two runs: a changed field
// of an account or a refresh token is refused with 500 and named in the log,
// never used; a database from before the rows' checksums gains them and keeps
// every account.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/integration/support/http_client.h"
#include "tests/integration/support/players.h"
#include "tests/integration/support/server_process.h"

namespace integration_test {
namespace {

namespace fs = std::filesystem;

// The one text a client gets for a damaged row; which table and row it was is checked in the
// server's log instead.
constexpr const char* kInternalError = "An internal error has occurred.";

// Runs SQL on a database no server holds; fails the test on an error.
void RunSql(const fs::path& database, const std::string& sql) {
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a wrong path fails here instead of leaving a new, empty database
  // behind.
  ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(db, &sqlite3_close);
  char* error = nullptr;
  // sqlite3_exec runs every statement of a semicolon-separated string and stops at the first that
  // fails, so one call can alter two tables. `error` stays null on success, which sqlite3_free
  // accepts.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << "\n" << sql;
  sqlite3_free(error);
}

// The rows of a one-column query, as text.
std::vector<std::string> Column(const fs::path& database, const std::string& sql) {
  std::vector<std::string> values;
  sqlite3* db = nullptr;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has a
  // result.
  EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(db, &sqlite3_close);
  sqlite3_stmt* q = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  while (sqlite3_step(q) == SQLITE_ROW) {
    // The text belongs to the statement and is valid only until the next step, so it is copied at
    // once. An SQL NULL arrives as a null pointer and is listed as "NULL".
    const unsigned char* text = sqlite3_column_text(q, 0);
    values.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
  }
  // Must come before `closer` runs: sqlite3_close refuses a connection that still has an open
  // statement.
  sqlite3_finalize(q);
  return values;
}

// The tests close their client before they stop a server: the server's
// graceful stop gives an open keep-alive connection time to finish.
class AccountRowsTest : public ::testing::Test {
 protected:
  // Every server of a test gets the same data folder, so a later one opens the database the
  // earlier one left.
  ServerOptions Options() const { return {.data = data, .dev_google = true, .keep_errors = true}; }
  fs::path Database() const { return data / "vorkan.db"; }
  // The server has stopped by the time this returns, so the caller may edit the database file
  // directly. The players keep the e-mail addresses and refresh tokens to try on the next server.
  std::vector<Player> SignUpPlayers(int count) {
    ServerProcess server(Options());
    auto http = std::make_unique<HttpClient>(server.BaseUrl());
    std::vector<Player> players;
    for (int i = 0; i < count; ++i) players.push_back(sign_up(*http, "rows"));
    http.reset();
    server.Stop();
    return players;
  }

  TempFolder dir;
  // Initialized from `dir`, so it has to stay declared after it.
  fs::path data = dir.path() / "data";
};

TEST_F(AccountRowsTest, DamagedRowIsRefusedAndNamedNeverUsed) {
  std::vector<Player> players = SignUpPlayers(5);
  ASSERT_EQ(players.size(), 5u);
  // None of this player's own rows is edited, but the third damage points another player's token
  // at its uid. It must still be able to sign in and refresh.
  const Player& intact = players[4];
  struct Damage {
    const char* what;
    std::string sql;
    bool by_refresh;  // found through the player's refresh token, else through its e-mail address
    std::string logged;  // the line that names the row
  };
  const std::string uid0 = players[0].uid, uid1 = players[1].uid, uid2 = players[2].uid, uid3 = players[3].uid;
  std::string shifted_uid = uid0;
  // Replaces the first character with one that surely differs: "abc" becomes "Zbc", and "Zbc"
  // becomes "Ybc".
  shifted_uid[0] = uid0[0] == 'Z' ? 'Y' : 'Z';
  // Entry i damages a row of players[i], and the request loop relies on that order. `logged` names
  // the uid the row holds after the edit, so the changed uids appear there, not the ones signed up
  // with.
  const Damage damages[] = {
      {"an account's uid", "UPDATE accounts SET uid = '" + shifted_uid + "' WHERE uid = '" + uid0 + "'", false,
       "event=row_damaged table=\"accounts\" uid=\"" + shifted_uid + "\""},
      {"an account's password hash",
       "UPDATE accounts SET password_hash = replace(password_hash, 'argon2id', 'argon2iX') WHERE uid = '" + uid1 + "'",
       false, "event=row_damaged table=\"accounts\" uid=\"" + uid1 + "\""},
      {"a refresh token's uid (now another player's)",
       "UPDATE refresh_tokens SET uid = '" + intact.uid + "' WHERE uid = '" + uid2 + "'", true,
       "event=row_damaged table=\"refresh_tokens\" uid=\"" + intact.uid + "\""},
      {"a refresh token's expiry", "UPDATE refresh_tokens SET expires_at = expires_at + 1 WHERE uid = '" + uid3 + "'",
       true, "event=row_damaged table=\"refresh_tokens\" uid=\"" + uid3 + "\""},
  };
  // Read before the damage, while no server runs, so these are the values as the server wrote
  // them.
  const std::vector<std::string> digests = Column(Database(), "SELECT digest FROM refresh_tokens");
  const std::vector<std::string> hashes = Column(Database(), "SELECT password_hash FROM accounts");
  for (const Damage& d : damages) RunSql(Database(), d.sql);

  ServerProcess server(Options());
  // Damaged rows must not keep the server from starting; they are refused when a request reaches
  // them.
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  auto http = std::make_unique<HttpClient>(server.BaseUrl());
  for (std::size_t i = 0; i < std::size(damages); ++i) {
    const Damage& d = damages[i];
    const Player& p = players[i];
    // The password and the token are the right ones, so a refusal can only come from the damaged
    // row.
    const HttpReply reply =
        d.by_refresh ? http->post("/auth/refresh", {{"refreshToken", p.refresh_token}})
                     : http->post("/auth/signin", {{"email", p.email}, {"password", "secret-pass"}});
    EXPECT_EQ(reply.status, 500) << d.what << ": " << reply.body;
    EXPECT_EQ(reply.error_message(), kInternalError) << d.what;
    if (!d.by_refresh) {
      // Not "no such account": the address cannot be signed up a second time.
      const HttpReply again = http->post("/auth/signup", {{"email", p.email}, {"password", "secret-pass"}});
      EXPECT_EQ(again.status, 500) << d.what << ": " << again.body;
    }
  }
  const HttpReply fine = http->post("/auth/signin", {{"email", intact.email}, {"password", "secret-pass"}});
  EXPECT_EQ(fine.status, 200) << fine.body;
  EXPECT_EQ(fine.json()["uid"], intact.uid);
  EXPECT_EQ(http->post("/auth/refresh", {{"refreshToken", intact.refresh_token}}).status, 200);
  http.reset();
  server.Stop();

  const std::string errors = server.Errors();
  for (const Damage& d : damages) EXPECT_NE(errors.find(d.logged), std::string::npos) << d.what << "\n" << errors;
  for (const Player& p : players) EXPECT_EQ(errors.find(p.refresh_token), std::string::npos) << "a token is logged";
  // Sixteen characters are enough to catch a digest that is logged in shortened form too.
  for (const std::string& digest : digests)
    EXPECT_EQ(errors.find(digest.substr(0, 16)), std::string::npos) << "a token's digest is logged";
  for (const std::string& hash : hashes) EXPECT_EQ(errors.find(hash), std::string::npos) << "a hash is logged";
  // `hashes` holds the second player's hash from before its edit; this shorter search also finds
  // the edited "argon2iX" one.
  EXPECT_EQ(errors.find("argon2"), std::string::npos) << errors;
}

TEST_F(AccountRowsTest, DatabaseFromBeforeTheChecksumsGainsThemAndKeepsEveryAccount) {
  std::vector<Player> players = SignUpPlayers(2);
  ASSERT_EQ(players.size(), 2u);
  // Dropping only the `sum` columns leaves the accounts and tokens themselves as they were, like a
  // database written before checksums existed.
  RunSql(Database(), "ALTER TABLE accounts DROP COLUMN sum; ALTER TABLE refresh_tokens DROP COLUMN sum");
  // RunSql reports an SQL error without ending the test, so this makes sure the column is really
  // gone before the server starts.
  ASSERT_EQ(Column(Database(), "SELECT count(*) FROM pragma_table_info('accounts') WHERE name = 'sum'"),
            std::vector<std::string>{"0"});

  ServerProcess server(Options());
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  auto http = std::make_unique<HttpClient>(server.BaseUrl());
  for (const Player& p : players) {
    const HttpReply signin = http->post("/auth/signin", {{"email", p.email}, {"password", "secret-pass"}});
    EXPECT_EQ(signin.status, 200) << signin.body;
    EXPECT_EQ(signin.json()["uid"], p.uid);
    // The token was issued before the columns were dropped, so this shows that token rows survive
    // the upgrade as well as accounts.
    const HttpReply refreshed = http->post("/auth/refresh", {{"refreshToken", p.refresh_token}});
    EXPECT_EQ(refreshed.status, 200) << refreshed.body;
    EXPECT_EQ(refreshed.json()["uid"], p.uid);
  }
  http.reset();
  server.Stop();
  EXPECT_EQ(server.Errors().find("row_damaged"), std::string::npos) << server.Errors();
  // Counts rows left without a checksum. If a table had not regained the column, the query would
  // not prepare and the empty result would differ from "0".
  for (const char* table : {"accounts", "refresh_tokens"})
    EXPECT_EQ(Column(Database(), std::string("SELECT count(*) FROM ") + table + " WHERE sum IS NULL"),
              std::vector<std::string>{"0"})
        << table;
}

}  // namespace
}  // namespace integration_test
