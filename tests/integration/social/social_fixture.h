#pragma once
// Real games against a suite's own real server, for the social bots: players
// signed up with their short IDs, a bot's result or error line, a stored profile.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/integration/support/game_server_test.h"

namespace social_test {

using integration_test::Device;
using integration_test::ProcessResult;

class SocialTest : public integration_test::GameServerTest {
 protected:
  SocialTest() { game_errors_ = integration_test::ErrorOutput::kSeparate; }

  // A signed-up player with its short ID.
  struct Player {
    Device device;
    std::string short_id;
  };

  void SignUp(Player& player, const std::string& name) {
    const ProcessResult r = Bot(player.device, {"signup", "--email", integration_test::UniqueEmail(name), "--password",
                                                "river-boat-7", "--name", name});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto ok = integration_test::ParseOk(r.LastLine());
    ASSERT_TRUE(ok) << r.out;
    player.device.uid = ok->uid;
    player.short_id = ok->short_id;
    ASSERT_EQ(player.short_id.size(), 10u) << r.out;
  }
  // The bot's result line, or its error line when it failed.
  std::string Line(const Player& player, std::vector<std::string> args) {
    const ProcessResult r = Bot(player.device, std::move(args));
    if (r.exit_code != 0) {
      const auto at = r.err.rfind("error key=");
      return at == std::string::npos ? "exit " + std::to_string(r.exit_code) + ": " + r.err : r.err.substr(at, r.err.find('\n', at) - at);
    }
    return r.LastLine();
  }
  // a sends b a request and b accepts it.
  void MakeFriends(const Player& a, const Player& b) {
    ASSERT_EQ(Line(a, {"friend-request", "--to", b.short_id}), "friend-request: sent to=" + b.device.uid);
    ASSERT_EQ(Line(b, {"accept", "--from", a.short_id}), "accept: from=" + a.device.uid + " friends=1");
  }
  nlohmann::json Profile(const std::string& uid) {
    const auto text = StoredText("User/" + uid);
    return text ? nlohmann::json::parse(*text) : nlohmann::json::object();
  }
};

}  // namespace social_test
