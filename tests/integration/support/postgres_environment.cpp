// Linked into a test binary, runs every server it starts on the PostgreSQL
// store: one cluster for the whole binary, a fresh database for each data
// folder (a server started again on the same folder finds its database).
// Skips every test, saying why, when PostgreSQL is not installed.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>

#include "tests/integration/support/postgres_server.h"
#include "tests/integration/support/server_process.h"

namespace integration_test {
namespace {

class PostgresEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    if (!PostgresServer::BinaryFolder()) {
      GTEST_SKIP() << "PostgreSQL is not installed (scripts/setup installs the postgresql package): "
                      "the PostgreSQL store's tests do not run";
    }
    server_ = std::make_unique<PostgresServer>();
    ASSERT_TRUE(server_->Running()) << server_->Problem();
    SetSharedPostgres(server_.get());
    SetStoreFlags([this](const std::filesystem::path& data) {
      std::lock_guard lock(mutex_);
      auto [at, fresh] = databases_.try_emplace(data.lexically_normal().string());
      if (fresh) at->second = server_->CreateDatabase();
      return std::vector<std::string>{"--store", server_->ConnectionUrl(at->second)};
    });
  }
  void TearDown() override {
    SetStoreFlags({});
    SetSharedPostgres(nullptr);
    server_.reset();
  }

 private:
  std::unique_ptr<PostgresServer> server_;
  std::mutex mutex_;
  std::map<std::string, std::string> databases_;
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new PostgresEnvironment);

}  // namespace
}  // namespace integration_test
