// Friendships between real games: headless games with data folders of their
// own send, list, accept and refuse friend requests through the friends
// window against the real server, each with the game's friend bots.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/integration/social/social_fixture.h"

namespace {

using Friendship = social_test::SocialTest;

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
