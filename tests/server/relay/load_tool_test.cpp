// vorkan-relay-load run twice in a row against one relay: the first run says
// goodbye on every connection, so the second finds its rooms free; a run
// whose joins fail says so at once instead of waiting for its clients.
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "server/relay/relay.h"
#include "server/tokens/id_token.h"
#include "tests/integration/support/process.h"
#include "tests/support/temp_folder.h"

namespace vorkan::relay_test {
namespace {

TEST(RelayLoadToolTest, ASecondRunRightAfterTheFirstGetsItsRoomsAndAFailedJoinEndsTheRun) {
  ASSERT_GE(sodium_init(), 0);
  test_support::TempFolder data;
  auto signer = server::IdTokenSigner::load_or_create(data.path().string());
  relay::TokenVerifier verifier(relay::TokenVerifier::decode_public_key(signer.public_key_base64url()), "vorkan",
                                {"vorkan"});
  relay::Relay relay({}, std::move(verifier));
  relay.bind();
  relay.start();
  std::vector<std::string> args{"--relay",       "127.0.0.1:" + std::to_string(relay.port()),
                                "--signing-key", (data.path() / "id-token-signing.key").string(),
                                "--rooms",       "20",
                                "--seconds",     "1",
                                "--threads",     "1"};
  for (int run = 1; run <= 2; ++run) {
    auto started = std::chrono::steady_clock::now();
    auto result = integration_test::RunProcess(RELAY_LOAD, args, {}, std::chrono::seconds(60));
    ASSERT_EQ(result.exit_code, 0) << "run " << run << ":\n" << result.err;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "run " << run << " waited";
    EXPECT_NE(result.LastLine().find(" lost=0 refused=0"), std::string::npos) << result.LastLine();
  }

  // A second tool at the same time finds the first one's rooms full.
  std::vector<std::string> longer = args;
  longer[7] = "8";
  integration_test::Spawned first =
      integration_test::Spawn(RELAY_LOAD, longer, {}, integration_test::ErrorOutput::kDropped);
  ASSERT_GT(first.pid, 0);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  auto started = std::chrono::steady_clock::now();
  auto second = integration_test::RunProcess(RELAY_LOAD, args, {}, std::chrono::seconds(60));
  EXPECT_EQ(second.exit_code, 1) << second.err;
  EXPECT_NE(second.err.find("could not join their rooms"), std::string::npos) << second.err;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  ::kill(first.pid, SIGKILL);
  ::waitpid(first.pid, nullptr, 0);
  if (first.out >= 0) ::close(first.out);
}

}  // namespace
}  // namespace vorkan::relay_test
