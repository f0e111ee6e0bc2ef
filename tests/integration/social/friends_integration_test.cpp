// Friendships between real games: headless games with data folders of their
// own send, list, accept and refuse friend requests through the friends
// window against the real server, each with the game's friend bots.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/integration/support/game_server_test.h"

namespace {

using integration_test::Device;
using integration_test::ProcessResult;

class Friendship : public integration_test::GameServerTest {
 protected:
  Friendship() { game_errors_ = integration_test::ErrorOutput::kSeparate; }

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
  nlohmann::json Profile(const std::string& uid) {
    const auto text = StoredText("User/" + uid);
    return text ? nlohmann::json::parse(*text) : nlohmann::json::object();
  }
};

// A request, seen in the requested player's window, accepted there: both
// windows then list the other as a friend, and a new request is refused as
// already sent.
TEST_F(Friendship, ARequestAcceptedMakesBothPlayersFriends) {
  Player a, b;
  ASSERT_NO_FATAL_FAILURE(SignUp(a, "Salem"));
  ASSERT_NO_FATAL_FAILURE(SignUp(b, "Noor"));

  EXPECT_EQ(Line(a, {"friend-request", "--to", b.short_id}), "friend-request: sent to=" + b.device.uid);
  EXPECT_EQ(Line(b, {"friends"}), "friends: requests=" + a.device.uid + " friends=");
  EXPECT_EQ(Line(a, {"friends"}), "friends: requests= friends=") << "the requester's record does not change";

  EXPECT_EQ(Line(b, {"accept", "--from", a.short_id}), "accept: from=" + a.device.uid + " friends=1");
  EXPECT_EQ(Line(a, {"friends"}), "friends: requests= friends=" + b.device.uid);
  EXPECT_EQ(Line(b, {"friends"}), "friends: requests= friends=" + a.device.uid);

  EXPECT_EQ(Line(a, {"friend-request", "--to", b.short_id}), "error key=\"IDalradySent\"");
  EXPECT_EQ(Profile(b.device.uid)["FriendsRequsts"], nlohmann::json::array());
}

// A refused request leaves the requested player's record without it and the
// requester's record as it was.
TEST_F(Friendship, ARefusedRequestLeavesTheRequesterUnchanged) {
  Player a, b;
  ASSERT_NO_FATAL_FAILURE(SignUp(a, "Hadi"));
  ASSERT_NO_FATAL_FAILURE(SignUp(b, "Rana"));
  ASSERT_EQ(Line(a, {"friend-request", "--to", b.short_id}), "friend-request: sent to=" + b.device.uid);
  const auto requester_before = StoredText("User/" + a.device.uid);

  EXPECT_EQ(Line(b, {"refuse", "--from", a.short_id}), "refuse: from=" + a.device.uid + " requests=0");
  EXPECT_EQ(StoredText("User/" + a.device.uid), requester_before);
  EXPECT_EQ(Profile(b.device.uid)["Friends"], nlohmann::json::array());
  EXPECT_EQ(Line(b, {"friends"}), "friends: requests= friends=");
}

// Typed IDs that name no other player: the own short ID, an unregistered
// one, and texts that are no short ID at all.
TEST_F(Friendship, IdsThatNameNoOtherPlayerAreRefusedAsNotExisting) {
  Player a;
  ASSERT_NO_FATAL_FAILURE(SignUp(a, "Lina"));
  const std::string unregistered = a.short_id == "8888888888" ? "7777777777" : "8888888888";
  for (const std::string& typed : {a.short_id, unregistered, std::string("12345"), a.short_id + "0"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(Line(a, {"friend-request", "--to", typed}), "error key=\"IDnotExist\"");
  }
  EXPECT_EQ(Profile(a.device.uid)["FriendsRequsts"], nlohmann::json::array());
}

}  // namespace
