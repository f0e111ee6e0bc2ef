// vorkan-admin migrate: a SQLite store copied into PostgreSQL, verified, and
// served from there as it was (passwords, refresh tokens, ID tokens, documents).
#include <gtest/gtest.h>

#include "tests/integration/support/accounts.h"
#include "tests/integration/support/http_client.h"
#include "tests/integration/support/players.h"
#include "tests/integration/support/postgres_server.h"
#include "tests/integration/support/process.h"
#include "tests/integration/support/server_process.h"

namespace integration_test {
namespace {

TEST(Migrate, ASqliteStoreIsCopiedVerifiedAndServedFromPostgresql) {
  // The PostgreSQL server is shared, so the test creates its own database; the exact row counts
  // below depend on starting from an empty one.
  PostgresServer& postgres = *SharedPostgres();
  const std::string database = postgres.CreateDatabase();
  const std::string url = postgres.ConnectionUrl(database);
  TempFolder dir;
  const std::filesystem::path sqlite = dir.path() / "sqlite";
  // Declared outside the block because the tokens and texts made on the SQLite server are used
  // again on the PostgreSQL one. The block's end destroys the first server before the copy starts.
  Player player;
  std::vector<std::pair<std::string, std::string>> documents;
  {
    ServerProcess server({.data = sqlite, .flags = {"--store", "sqlite:" + sqlite.string()}});
    ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
    HttpClient http(server.BaseUrl());
    player = sign_up(http, "migrated");
    // With the player above this makes six accounts, the number looked for in the tool's output.
    for (int i = 0; i < 5; ++i) sign_up(http, "other");
    // The spacing, 1.50 and the non-ASCII name would show a copy that parses the document or
    // changes its encoding.
    const std::string profile = R"({ "ID" : ")" + player.uid + R"(", "Fish": 1.50, "Name": "Ünïcode" })";
    ASSERT_EQ(http.put("/db/User/" + player.uid, profile, bearer(player.id_token)).status, 200);
    documents.emplace_back("/db/User/" + player.uid, profile);
    ASSERT_EQ(http.post("/analytics/event", {{"name", "run_end"}, {"params", {{"fish", 3}}}}, bearer(player.id_token))
                  .status,
              200);
  }
  // The same command runs three times: on an empty target, on a complete one and on one with a
  // foreign row.
  const auto migrate = [&] {
    return RunProcess(AppBinary("vorkan-admin"), {"migrate", "--from", "sqlite:" + sqlite.string(), "--to", url}, {},
                      std::chrono::seconds(120));
  };
  const ProcessResult first = migrate();
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  for (const char* table : {"docs:", "accounts:", "refresh_tokens:", "analytics_events:"})
    EXPECT_NE(first.out.find(table), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("MISMATCH"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("accounts: 6 rows in SQLite, 6 in PostgreSQL"), std::string::npos) << first.out;
  // Run again (as after an interruption): nothing is copied twice.
  const ProcessResult again = migrate();
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  // Still 6 and not 12.
  EXPECT_NE(again.out.find("accounts: 6 rows in SQLite, 6 in PostgreSQL"), std::string::npos) << again.out;

  // A new data folder, so what this server knows about the player has to come from the copied
  // database.
  ServerProcess server({.data = dir.path() / "pg", .flags = {"--store", url}});
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  HttpClient http(server.BaseUrl());
  EXPECT_EQ(http.get("/auth/me", bearer(player.id_token)).status, 200) << "an ID token from before still holds";
  for (const auto& [path, text] : documents) EXPECT_EQ(http.get(path, bearer(player.id_token)).body, text);
  // Needs the password hash to have been copied intact, and the refresh below needs the stored
  // refresh token.
  EXPECT_EQ(http.post("/auth/signin", {{"email", player.email}, {"password", "secret-pass"}}).status, 200);
  EXPECT_EQ(http.post("/auth/refresh", {{"refreshToken", player.refresh_token}}).status, 200);
  // The event was copied once although the migration ran twice.
  EXPECT_EQ(postgres.Sql(database, "SELECT count(*) FROM analytics_events"), "1\n");

  // A target that holds other rows does not verify.
  postgres.Sql(database, "INSERT INTO docs(path, body, sum) VALUES ('Stray/doc', '\\x7b7d', 0)");
  const ProcessResult mismatch = migrate();
  EXPECT_EQ(mismatch.exit_code, 1);
  EXPECT_NE(mismatch.out.find("docs: 1 rows in SQLite, 2 in PostgreSQL"), std::string::npos) << mismatch.out;
}

}  // namespace
}  // namespace integration_test
