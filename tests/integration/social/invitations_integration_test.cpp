// Match invitations between real games: a friend invited from the friends
// window races the inviter in the inviter's room; the invitee's popup shows
// only fresh invitations from its own friends, by the time service's clock.

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/integration/social/social_fixture.h"
#include "tests/integration/support/http_client.h"
#include "tests/integration/support/result_line.h"

namespace {

using integration_test::ProcessResult;
using integration_test::ResultFields;

// One invitation race: the invitation, matching, about 100 s of racing and the result's write.
constexpr auto kRaceTimeout = std::chrono::seconds(300);


class Invitation : public social_test::SocialTest {
 protected:
  static void SetUpTestSuite() { StartServer({"--relay", "127.0.0.1:0"}); }
  ProcessResult Long(const Player& player, std::vector<std::string> args) const {
    std::vector<std::string> all = {"--headless", "--data", player.device.data.path().string(), "--server",
                                    server_->BaseUrl(), "--bot"};
    all.insert(all.end(), args.begin(), args.end());
    return integration_test::RunProcess(integration_test::GameBinary(), all, {}, kRaceTimeout, game_errors_);
  }
  // The time service's clock now, in seconds of its zone's wall clock.
  std::int64_t ServiceNow() {
    integration_test::HttpClient http(server_->BaseUrl());
    auto reply = http.get("/api/Time/current/zone?timeZone=Europe%2FAmsterdam");
    EXPECT_EQ(reply.status, 200) << reply.body;
    std::tm t{};
    std::istringstream(reply.json().value("dateTime", "")) >> std::get_time(&t, "%Y-%m-%dT%H:%M:%S");
    return timegm(&t);
  }
  static std::string Stamp(std::int64_t seconds) {
    const std::time_t at = seconds;
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", std::gmtime(&at));
    return text;
  }
  // Puts an invitation from `from` stamped `stamp` into the record of `to` (with the admin key).
  void Invite(const std::string& to, const std::string& from, const std::string& stamp) {
    nlohmann::json record = Profile(to);
    record["InvitePlayers"] = {{"ID", from}, {"InviteTime", stamp}};
    auto write = admin_->Store()->Root().Child("User/" + to).Write(record.dump());
    ASSERT_TRUE(write.Wait(integration_test::kCallTimeout));
    ASSERT_TRUE(write.IsCompletedSuccessfully()) << write.Error();
  }
};

// The invited friend accepts and the two race: one wins, one loses, each
// record counts its result once, and the accepted invitation stays.
TEST_F(Invitation, AnAcceptedInvitationRacesTheTwoFriends) {
  Player a, b;
  ASSERT_NO_FATAL_FAILURE(SignUp(a, "Salem"));
  ASSERT_NO_FATAL_FAILURE(SignUp(b, "Noor"));
  ASSERT_NO_FATAL_FAILURE(MakeFriends(a, b));
  const nlohmann::json a_before = Profile(a.device.uid), b_before = Profile(b.device.uid);

  auto invitee = std::async(std::launch::async, [&] { return Long(b, {"wait-invite", "--accept", "--seconds", "60"}); });
  const ProcessResult inviter = Long(a, {"invite", "--friend", b.short_id});
  const ProcessResult accepted = invitee.get();
  ASSERT_EQ(inviter.exit_code, 0) << inviter.out << inviter.err;
  ASSERT_EQ(accepted.exit_code, 0) << accepted.out << accepted.err;
  ASSERT_EQ(inviter.OutLines().size(), 2u) << inviter.out;
  ASSERT_EQ(accepted.OutLines().size(), 2u) << accepted.out;
  EXPECT_EQ(inviter.OutLines()[0], "invite: sent to=" + b.device.uid);
  auto waited = ResultFields(accepted.OutLines()[0]);
  EXPECT_EQ(waited["from"], a.device.uid);
  EXPECT_EQ(waited["shown"], "yes");
  auto ra = ResultFields(inviter.OutLines()[1]), rb = ResultFields(accepted.OutLines()[1]);
  EXPECT_EQ(ra["opponent"], b.device.uid);
  EXPECT_EQ(rb["opponent"], a.device.uid);
  ASSERT_TRUE((ra["result"] == "win" && rb["result"] == "lose") || (ra["result"] == "lose" && rb["result"] == "win"))
      << inviter.out << accepted.out;
  for (auto [player, fields, before] : {std::tuple{&a, &ra, &a_before}, std::tuple{&b, &rb, &b_before}}) {
    const nlohmann::json after = Profile(player->device.uid);
    const bool won = (*fields)["result"] == "win";
    EXPECT_EQ(after["Wins"].get<int>(), (*before)["Wins"].get<int>() + (won ? 1 : 0));
    EXPECT_EQ(after["Lose"].get<int>(), (*before)["Lose"].get<int>() + (won ? 0 : 1));
    EXPECT_EQ(after["Fish"].get<int>(), (*before)["Fish"].get<int>() + std::stoi((*fields)["fish"]));
  }
  EXPECT_EQ(Profile(b.device.uid)["InvitePlayers"]["ID"], a.device.uid) << "accepting leaves the invitation";
}

// Which invitations the popup shows, by the service's clock and the
// invitee's own friends; a shown one refused leaves the record without it.
TEST_F(Invitation, OnlyFreshInvitationsFromFriendsAreShown) {
  Player a, b, stranger;
  ASSERT_NO_FATAL_FAILURE(SignUp(a, "Hadi"));
  ASSERT_NO_FATAL_FAILURE(SignUp(b, "Rana"));
  ASSERT_NO_FATAL_FAILURE(SignUp(stranger, "Lina"));
  ASSERT_NO_FATAL_FAILURE(MakeFriends(a, b));
  const struct {
    const char* what;
    const Player* from;
    std::int64_t age;
    bool shown;
  } cases[] = {
      {"61 s old", &a, 61, false},
      {"an hour ahead", &a, -3600, false},
      {"from a player who is no friend", &stranger, 0, false},
      {"just made", &a, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Invite(b.device.uid, c.from->device.uid, Stamp(ServiceNow() - c.age)));
    const std::string line = Line(b, {"wait-invite", "--refuse", "--seconds", "10"});
    auto fields = ResultFields(line);
    EXPECT_EQ(fields["shown"], c.shown ? "yes" : "no") << line;
    if (c.shown) {
      EXPECT_EQ(fields["from"], a.device.uid);
      EXPECT_EQ(Profile(b.device.uid)["InvitePlayers"]["ID"], "") << "the refusal clears it";
    }
  }
}

}  // namespace
