/*
 * Checks who may read and write which document under /db by driving a real server process over
 * HTTP. A test writes JSON as one identity (a player's ID token or the admin key), then reads it
 * back, often as another player, so that the stored text is checked and not only the status.
 * Expected profiles are built as ordered JSON and compared as strings, which makes field order
 * part of the contract. Refusals are mostly followed by a read showing that the stored document
 * did not change.
 */
#include <gtest/gtest.h>

#include "tests/integration/support/accounts.h"
#include "tests/integration/support/server_process.h"
#include "tests/integration/support/http_client.h"
#include "tests/integration/support/players.h"

namespace integration_test {
namespace {


// The game's profile record as it stores it, for a given id.
std::string profile(const std::string& id, int fish = 250) {
  // Ordered JSON keeps the fields in the order they are added, while plain nlohmann::json sorts
  // them by key. Tests compare dump() with the stored text, so the order here has to survive the
  // server's merge of another player's change.
  nlohmann::ordered_json j;
  j["ID"] = id;
  j["uID"] = "0123456789";
  j["Name"] = "Ali";
  j["Email"] = "a@example.com";
  j["IsThereAvatar"] = true;
  j["Avatar"] = 2;
  j["AccountType"] = "Vorkan";
  j["Gender"] = 77;
  j["Country"] = 4;
  j["Level"] = 1;
  j["Fish"] = fish;
  j["Diamond"] = 5;
  j["Emerald"] = 0;
  // A braced list with one string becomes an array, ["18"], not a plain string.
  j["Purchases"] = {"18"};
  // An explicit array, so that the text holds [] where a default value would be written as null.
  j["FriendsRequsts"] = nlohmann::ordered_json::array();
  j["Friends"] = nlohmann::ordered_json::array();
  j["NumberOfWins"] = 0;
  j["ProbabilityOfWin"] = 0;
  j["Wins"] = 0;
  j["Lose"] = 0;
  // A braced list of pairs that each start with a string becomes an object, here with the keys ID
  // and InviteTime.
  j["InvitePlayers"] = {{"ID", ""}, {"InviteTime", ""}};
  j["Gifts"] = nlohmann::ordered_json::array();
  return j.dump();
}

// Both players have accounts before a test body runs, but no profile: signing up leaves /db/User
// empty, so each test stores the documents it needs.
class DocumentsTest : public ::testing::Test {
 protected:
  // Members are built top to bottom and destroyed in reverse: the server needs the folder and the
  // key's flags, the sign-ups need the client, and the server object is gone before the folder
  // that holds its data.
  TempFolder dir;
  AdminKeyFile key;
  ServerProcess server{{.data = dir.path() / "data", .flags = key.Flags()}};
  HttpClient http{server.BaseUrl()};
  const std::string admin = "Admin " + key.Key();
  Player owner = sign_up(http, "owner");
  Player other = sign_up(http, "other");
};

TEST_F(DocumentsTest, OwnerWritesAndEveryPlayerReadsTheTextAsWritten) {
  // The odd spacing and 1.50 would not survive parsing and writing out again (1.50 would become
  // 1.5), so an equal body proves that the owner's text is stored untouched.
  const std::string text = "{ \"ID\" : \"" + owner.uid + "\", \"Fish\": 1.50 }";
  EXPECT_EQ(http.get("/db/User/" + owner.uid, bearer(owner.id_token)).body, "null");
  auto put = http.put("/db/User/" + owner.uid, text, bearer(owner.id_token));
  EXPECT_EQ(put.status, 200);
  EXPECT_EQ(put.body, "{}");
  auto read = http.get("/db/User/" + owner.uid, bearer(other.id_token));
  EXPECT_EQ(read.status, 200);
  EXPECT_EQ(read.body, text);
  // Writing null deletes the document, and an absent document reads as null with status 200, not
  // 404.
  EXPECT_EQ(http.put("/db/User/" + owner.uid, "null", bearer(owner.id_token)).status, 200);
  EXPECT_EQ(http.get("/db/User/" + owner.uid, bearer(other.id_token)).body, "null");
}

TEST_F(DocumentsTest, FriendRequestChangesOnlyTheWritersEntry) {
  const std::string stored = profile(owner.uid);
  ASSERT_EQ(http.put("/db/User/" + owner.uid, stored, bearer(owner.id_token)).status, 200);
  // The writer sends the whole profile, as the game does, with three differences. Only its own uid
  // in FriendsRequsts is taken over; the changed Fish and Name are dropped without an error, so a
  // 200 here does not mean that the body was stored as sent.
  auto request = nlohmann::ordered_json::parse(stored);
  request["FriendsRequsts"].push_back(other.uid);
  request["Fish"] = 999999;
  request["Name"] = "Hacked";
  auto put = http.put("/db/User/" + owner.uid, request.dump(), bearer(other.id_token));
  ASSERT_EQ(put.status, 200) << put.body;
  auto expected = nlohmann::ordered_json::parse(stored);
  expected["FriendsRequsts"].push_back(other.uid);
  EXPECT_EQ(http.get("/db/User/" + owner.uid, bearer(owner.id_token)).body, expected.dump());

  // Starts from what is stored now, so Fish is the only difference. With no permitted change left
  // to apply, the write is refused instead of being accepted as a write that does nothing.
  auto fish_only = nlohmann::ordered_json::parse(expected.dump());
  fish_only["Fish"] = 1;
  EXPECT_EQ(http.put("/db/User/" + owner.uid, fish_only.dump(), bearer(other.id_token)).status, 403);
  EXPECT_EQ(http.put("/db/User/" + owner.uid, "null", bearer(other.id_token)).status, 403);
  EXPECT_EQ(http.get("/db/User/" + owner.uid, bearer(owner.id_token)).body, expected.dump());
}

// The profile of `player` holding a friend request from `requester`.
std::string profile_with_request(const std::string& player, const std::string& requester) {
  auto j = nlohmann::ordered_json::parse(profile(player));
  j["FriendsRequsts"].push_back(requester);
  return j.dump();
}

TEST_F(DocumentsTest, AcceptAndInviteWriteTheWritersOwnUidOnly) {
  ASSERT_EQ(http.put("/db/User/" + owner.uid, profile(owner.uid), bearer(owner.id_token)).status, 200);
  // The owner asked the other player first.
  ASSERT_EQ(http.put("/db/User/" + other.uid, profile_with_request(other.uid, owner.uid), bearer(other.id_token)).status,
            200);
  // One write carries two permitted changes: the writer's uid as a friend and as the invited
  // player. The friend entry is accepted because the other player's own record, stored just above,
  // holds the owner's request.
  auto change = nlohmann::ordered_json::parse(profile(owner.uid));
  change["Friends"] = {other.uid};
  change["InvitePlayers"] = {{"ID", other.uid}, {"InviteTime", "2026-12-23T12:11:06"}};
  ASSERT_EQ(http.put("/db/User/" + owner.uid, change.dump(), bearer(other.id_token)).status, 200);
  auto stored = http.get("/db/User/" + owner.uid, bearer(owner.id_token)).json();
  EXPECT_EQ(stored["Friends"], nlohmann::json::array({other.uid}));
  EXPECT_EQ(stored["InvitePlayers"]["ID"], other.uid);
  EXPECT_EQ(stored["InvitePlayers"]["InviteTime"], "2026-12-23T12:11:06");

  auto third = sign_up(http, "third");
  // Built from the current text, so that the third player's uid is the only difference and the 403
  // can have no other cause.
  auto forged = nlohmann::ordered_json::parse(http.get("/db/User/" + owner.uid, bearer(owner.id_token)).body);
  forged["Friends"].push_back(third.uid);
  EXPECT_EQ(http.put("/db/User/" + owner.uid, forged.dump(), bearer(other.id_token)).status, 403);
  EXPECT_EQ(http.put("/db/User/" + third.uid, profile(third.uid), bearer(other.id_token)).status, 403);  // nothing stored

  // The writer withdrawing its own entries is a permitted change.
  auto withdraw = nlohmann::ordered_json::parse(profile(owner.uid));
  // This profile has neither the friend nor the invitation. The comparison below is with the full
  // original text, so withdrawing must bring back the empty list and the blank InvitePlayers
  // fields exactly.
  ASSERT_EQ(http.put("/db/User/" + owner.uid, withdraw.dump(), bearer(other.id_token)).status, 200);
  EXPECT_EQ(http.get("/db/User/" + owner.uid, bearer(owner.id_token)).body, profile(owner.uid));
}

// A player adds itself to another's friends only when the other asked it
// first, whatever the body it sends.
TEST_F(DocumentsTest, OnlyAPlayerAskedFirstAddsItselfToAnothersFriends) {
  ASSERT_EQ(http.put("/db/User/" + owner.uid, profile(owner.uid), bearer(owner.id_token)).status, 200);
  auto third = sign_up(http, "third");
  // The same body is sent in each step. Only the third player's own record differs between steps,
  // which shows that the decision rests on that record and not on what the writer claims.
  auto befriend = nlohmann::ordered_json::parse(profile(owner.uid));
  befriend["Friends"].push_back(third.uid);
  struct Step {
    const char* what;
    std::string third_profile;  // what the third player's own record holds
    long status;
  };
  const Step steps[] = {
      {"no own profile", "", 403},
      {"no request from the owner", profile(third.uid), 403},
      {"a request from someone else", profile_with_request(third.uid, other.uid), 403},
      {"the owner's request", profile_with_request(third.uid, owner.uid), 200},
  };
  // The steps build on each other: a refused one must leave the owner's profile as it was, or the
  // final list would hold the uid more than once.
  for (const Step& step : steps) {
    if (!step.third_profile.empty())
      ASSERT_EQ(http.put("/db/User/" + third.uid, step.third_profile, bearer(third.id_token)).status, 200);
    EXPECT_EQ(http.put("/db/User/" + owner.uid, befriend.dump(), bearer(third.id_token)).status, step.status)
        << step.what;
  }
  EXPECT_EQ(http.get("/db/User/" + owner.uid, bearer(owner.id_token)).json()["Friends"],
            nlohmann::json::array({third.uid}));
}

TEST_F(DocumentsTest, OtherPlayersCannotGrowAProfilePastWhatItsOwnerCanWriteBack) {
  const std::string stored = profile(owner.uid);
  ASSERT_EQ(http.put("/db/User/" + owner.uid, stored, bearer(owner.id_token)).status, 200);
  // Just under the body limit of copies of the writer's uid: refused whole.
  auto flood = nlohmann::ordered_json::parse(stored);
  // A copy costs the uid plus two quotes and a comma. A uid of 28 characters, for example, would
  // take 31 bytes, which gives about 32,000 copies. The body ends near 1,000,000 bytes, so the
  // refusal is a 403 for its content and not a 413 for its size.
  const std::size_t copies = (1000 * 1000 - stored.size()) / (other.uid.size() + 3);
  for (std::size_t i = 0; i < copies; ++i) flood["FriendsRequsts"].push_back(other.uid);
  EXPECT_EQ(http.put("/db/User/" + owner.uid, flood.dump(), bearer(other.id_token)).status, 403);
  // Compared inside EXPECT_TRUE so that a failure does not print a text that could be a megabyte
  // long.
  EXPECT_TRUE(http.get("/db/User/" + owner.uid, bearer(owner.id_token)).body == stored);
  // The game's own request, sent twice, passes.
  auto request = nlohmann::ordered_json::parse(stored);
  // The first round sends one copy of the uid and the second sends two, so a repeated request is
  // still within the writer's share.
  for (int i = 1; i <= 2; ++i) {
    request["FriendsRequsts"].push_back(other.uid);
    EXPECT_EQ(http.put("/db/User/" + owner.uid, request.dump(), bearer(other.id_token)).status, 200) << i;
  }
  EXPECT_EQ(http.get("/db/User/" + owner.uid, bearer(owner.id_token)).json()["FriendsRequsts"], request["FriendsRequsts"]);

  // Many writers each within their share: the profile stops growing at a size
  // far below the body limit, and its owner writes back what it read.
  auto crowded = nlohmann::ordered_json::parse(stored);
  // The old Name, "Ali", is part of the measured size and gets replaced, so the text ends at 65536
  // - 10 - 3 = 65523 bytes. A quoted uid of 12 or more characters then takes it past 64 KiB, and
  // the next friend request is refused.
  crowded["Name"] = std::string(64 * 1024 - crowded.dump().size() - 10, 'n');
  // Stored with the admin key, which puts the profile at this size in one step instead of through
  // many players' requests.
  ASSERT_EQ(http.put("/db/User/" + owner.uid, crowded.dump(), admin).status, 200);
  auto one_more = nlohmann::ordered_json::parse(crowded.dump());
  one_more["FriendsRequsts"].push_back(other.uid);
  EXPECT_EQ(http.put("/db/User/" + owner.uid, one_more.dump(), bearer(other.id_token)).status, 403);
  const std::string read_back = http.get("/db/User/" + owner.uid, bearer(owner.id_token)).body;
  EXPECT_TRUE(read_back == crowded.dump());
  EXPECT_EQ(http.put("/db/User/" + owner.uid, read_back, bearer(owner.id_token)).status, 200);
}

TEST_F(DocumentsTest, ShortIdsAreCreatedOnceByTheirOwner) {
  const std::string entry = nlohmann::json{{"OrignalID", owner.uid}}.dump();
  // The id is still free, so the 403 comes from the entry naming another player than the writer.
  EXPECT_EQ(http.put("/db/UIDs/0123456789", nlohmann::json{{"OrignalID", other.uid}}.dump(), bearer(owner.id_token)).status,
            403);
  EXPECT_EQ(http.put("/db/UIDs/0123456789", entry, bearer(owner.id_token)).status, 200);
  // Even the identical text is a conflict: an entry is created once and is not rewritten, so a
  // repeated create does not count as a success.
  EXPECT_EQ(http.put("/db/UIDs/0123456789", entry, bearer(owner.id_token)).status, 409);
  // This entry names its own writer and would pass for a free id; 409 therefore tells "taken"
  // apart from "not yours".
  EXPECT_EQ(http.put("/db/UIDs/0123456789", nlohmann::json{{"OrignalID", other.uid}}.dump(), bearer(other.id_token)).status,
            409);
  // The owner cannot delete the entry either, which would free the id for someone else.
  EXPECT_EQ(http.put("/db/UIDs/0123456789", "null", bearer(owner.id_token)).status, 403);
  EXPECT_EQ(http.get("/db/UIDs/0123456789", bearer(other.id_token)).body, entry);
}

TEST_F(DocumentsTest, PhotosGiftsAndOtherPaths) {
  EXPECT_EQ(http.put("/db/ProfileImage/" + owner.uid, R"({"ImageUserBytes":[137,80]})", bearer(owner.id_token)).status,
            200);
  EXPECT_EQ(http.put("/db/ProfileImage/" + owner.uid, R"({"ImageUserBytes":[]})", bearer(other.id_token)).status, 403);
  EXPECT_EQ(http.get("/db/ProfileImage/" + owner.uid, bearer(other.id_token)).body, R"({"ImageUserBytes":[137,80]})");

  const std::string gift_path = "/db/GiftsID/%EF%BB%BB%EF%BA%8E%EF%BB%A0";  // Arabic presentation forms
  const std::string gift = R"({"ID":"card-1","Limited":false,"Members":0,"AsTest":[]})";
  // Gifts are readable by players but written by the admin alone.
  EXPECT_EQ(http.put(gift_path, gift, bearer(owner.id_token)).status, 403);
  EXPECT_EQ(http.put(gift_path, gift, admin).status, 200);
  EXPECT_EQ(http.get(gift_path, bearer(other.id_token)).body, gift);

  // A node without a rule is closed to players for reading and writing, even under their own uid.
  // Reading the whole User node is closed as well. These get 403 because the player is known; a
  // wrong key or no credentials, below, get 401.
  EXPECT_EQ(http.put("/db/Other/" + owner.uid, "{}", bearer(owner.id_token)).status, 403);
  EXPECT_EQ(http.get("/db/Other/" + owner.uid, bearer(owner.id_token)).status, 403);
  EXPECT_EQ(http.get("/db/User", bearer(owner.id_token)).status, 403);
  EXPECT_EQ(http.get("/db/User/" + owner.uid, "Admin wrong-key-0123456789").status, 401);
  EXPECT_EQ(http.get("/db/User/" + owner.uid).status, 401);
  EXPECT_EQ(http.put("/db/User/" + owner.uid, "{}", "").status, 401);
}

TEST_F(DocumentsTest, AdminReadsAndWritesAnythingAndExportsTheUserNode) {
  EXPECT_EQ(http.get("/db/User", admin).body, "null");
  ASSERT_EQ(http.put("/db/User/" + owner.uid, profile(owner.uid, 1), bearer(owner.id_token)).status, 200);
  ASSERT_EQ(http.put("/db/User/" + other.uid, profile(other.uid, 2), admin).status, 200);
  // Outside the User node, so the export below must still have exactly two members.
  ASSERT_EQ(http.put("/db/Other/x", "[1]", admin).status, 200);
  auto all = http.get("/db/User", admin);
  ASSERT_EQ(all.status, 200);
  auto j = all.json();
  ASSERT_TRUE(j.is_object()) << all.body;
  EXPECT_EQ(j.size(), 2u);
  EXPECT_EQ(j[owner.uid]["Fish"], 1);
  EXPECT_EQ(j[other.uid]["Fish"], 2);
  EXPECT_EQ(http.get("/db/Other/x", admin).body, "[1]");
}

TEST_F(DocumentsTest, BadPathsAndBadBodies) {
  // Forbidden characters come both plain and percent-encoded (%2E is a dot, %23 is #, %5D is ]),
  // so the check has to run on the decoded path. The rest are empty segments, a NUL byte, %C0%AF,
  // which is not valid UTF-8, and %zz, which is not a hex escape.
  const char* bad_paths[] = {"/db/User/a.b", "/db/User/a%2Eb", "/db/User/a$b", "/db/User/a%23b", "/db/User/a[b",
                             "/db/User/a%5Db", "/db/User//x", "/db/User/", "/db/", "/db/User/%00", "/db/User/%C0%AF",
                             "/db/User/%zz"};
  for (const char* p : bad_paths) {
    EXPECT_EQ(http.get(p, bearer(owner.id_token)).status, 400) << p;
    EXPECT_EQ(http.put(p, "{}", bearer(owner.id_token)).status, 400) << p;
  }
  std::string deep = "/db";
  // Thirty-three segments below /db. The admin key is used so that the depth, and not a missing
  // permission, is what gets refused.
  for (int i = 0; i < 33; ++i) deep += "/a";
  EXPECT_EQ(http.get(deep, admin).status, 400);

  const std::string own = "/db/User/" + owner.uid;
  const std::string stored = "{\"ID\":\"" + owner.uid + "\"}";
  ASSERT_EQ(http.put(own, stored, bearer(owner.id_token)).status, 200);
  using namespace std::string_literals;
  // The s suffix keeps the bytes after a NUL: "null\0"s has five, while a string made from a plain
  // literal would stop at four and be a valid delete. Arrays nested 513 deep are refused; the 512
  // accepted further down mark the exact limit.
  for (const std::string& body : {"{"s, ""s, "{'a':1}"s, "[1,]"s, std::string(513, '[') + std::string(513, ']'),
                                  // Valid text up to a NUL byte: neither stored nor taken as a delete.
                                  "{}\0xyz"s, "null\0"s, "123\0"s}) {
    auto reply = http.put(own, body, bearer(owner.id_token));
    EXPECT_EQ(reply.status, 400) << testing::PrintToString(body.substr(0, 20));
    EXPECT_EQ(reply.error_message(), "The request body is not valid JSON.");
  }
  EXPECT_EQ(http.get(own, bearer(owner.id_token)).body, stored);
  EXPECT_EQ(http.put(own, std::string(512, '[') + std::string(512, ']'), bearer(owner.id_token)).status, 200);

  // With its two quotes the body has 1,048,578 bytes, two more than 1 MiB. The health check
  // afterwards shows that the server goes on answering.
  std::string big = "\"" + std::string(1024 * 1024, 'x') + "\"";
  EXPECT_EQ(http.put(own, big, bearer(owner.id_token)).status, 413);
  EXPECT_EQ(http.get("/healthz").status, 200);
}

}  // namespace
}  // namespace integration_test
