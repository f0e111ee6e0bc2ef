#pragma once
// A PostgreSQL server of the tests' own: initdb --data-checksums into a
// temporary folder, started with pg_ctl on a Unix socket there (no TCP port),
// stopped and removed at the end. Servers under test get a fresh database
// each through ConnectionUrl().

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace integration_test {

class PostgresServer {
 public:
  // The folder of initdb, pg_ctl and createdb: $VORKAN_PG_BIN, else the newest
  // /usr/lib/postgresql/*/bin; nullopt when none is installed.
  static std::optional<std::filesystem::path> BinaryFolder();

  // Creates and starts the cluster; Problem() says why when it could not.
  PostgresServer();
  // Stops the cluster (fast shutdown) and removes its folder.
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  const std::string& Problem() const { return problem_; }
  bool Running() const { return problem_.empty(); }

  // Creates a new, empty database; its name.
  std::string CreateDatabase();
  // The libpq URL of database `name` on this cluster.
  std::string ConnectionUrl(const std::string& name) const;
  // Runs SQL through psql on database `name`; psql's output (unaligned, tuples only).
  std::string Sql(const std::string& name, const std::string& sql) const;

  // Stops the cluster at once, as a crash would (pg_ctl stop -m immediate),
  // and starts it again.
  void StopImmediately();
  void Start();

 private:
  // Runs a PostgreSQL program as the cluster's owner; its output, or the
  // problem in problem_.
  bool RunTool(const std::string& tool, const std::vector<std::string>& args, std::string* out = nullptr) const;

  std::filesystem::path bin_;
  test_support::TempFolder folder_{"vorkan-pg"};
  mutable std::string problem_;
  mutable std::mutex mutex_;
  int databases_ = 0;
};

// The cluster a test binary shares (started by its environment); null when
// the binary runs on SQLite.
PostgresServer* SharedPostgres();
void SetSharedPostgres(PostgresServer* server);

}  // namespace integration_test
