// Match invitations between real games: a friend invited from the friends
// window races the inviter in the inviter's room; the invitee's popup shows
// only fresh invitations from its own friends, by the time service's clock.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/net/relay_link.h"
#include "tests/integration/social/social_fixture.h"
#include "tests/integration/support/http_client.h"
#include "tests/integration/support/players.h"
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

// A third player on the relay with a valid token of its own, asking again
// and again to join one room by name until told to stop.
class Intruder {
 public:
  struct Tally {
    bool welcomed = false;
    int joined = 0, full = 0, missing = 0, other = 0;
  };

  // Connects to the server's relay as a freshly signed-up account.
  explicit Intruder(const std::string& base_url) {
    integration_test::HttpClient http(base_url);
    token_ = integration_test::sign_up(http, "intruder").id_token;
    auto relay = http.get("/relay").json();
    if (relay.is_object()) address_ = {relay.value("host", ""), static_cast<std::uint16_t>(relay.value("port", 0))};
  }

  // Tries to join `room` every quarter second until `stop` is set (bounded by `limit`).
  Tally Knock(const std::string& room, const std::atomic<bool>& stop, std::chrono::seconds limit) {
    Tally tally;
    net::RelayLink link;
    if (token_.empty() || !link.Connect(address_)) return tally;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto next_try = std::chrono::steady_clock::now();
    bool hello_sent = false;
    while (!stop && std::chrono::steady_clock::now() < deadline) {
      link.Service(20, [&](net::RelayLink::Event& event) {
        if (event.type != net::RelayLink::Event::kMessage) return;
        if (std::holds_alternative<net::wire::Welcome>(event.message)) tally.welcomed = true;
        if (std::holds_alternative<net::wire::Joined>(event.message)) {
          ++tally.joined;
          link.Send(net::wire::LeaveRoom{});
        }
        if (auto* failed = std::get_if<net::wire::OperationFailed>(&event.message)) {
          if (failed->code == net::wire::RoomError::kRoomFull) ++tally.full;
          else if (failed->code == net::wire::RoomError::kRoomMissing) ++tally.missing;
          else ++tally.other;
        }
      });
      if (link.IsConnected() && !hello_sent) hello_sent = link.Send(net::wire::Hello{token_, "vorkan", "1.0"});
      if (tally.welcomed && std::chrono::steady_clock::now() >= next_try) {
        link.Send(net::wire::JoinRoom{room});
        next_try += std::chrono::milliseconds(250);
      }
    }
    link.Disconnect();
    link.Service(100, [](net::RelayLink::Event&) {});
    return tally;
  }

 private:
  std::string token_;
  net::RelayAddress address_;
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

// A third player who knows the inviter's uid knocks on its room the whole
// time: it is never let in (the room is "full" to it from the moment it
// exists), while the invited friend gets in and the two race.
TEST_F(Invitation, AThirdPlayerIsKeptOutOfTheInvitationRoom) {
  Player a, b;
  ASSERT_NO_FATAL_FAILURE(SignUp(a, "Karim"));
  ASSERT_NO_FATAL_FAILURE(SignUp(b, "Dana"));
  ASSERT_NO_FATAL_FAILURE(MakeFriends(a, b));

  std::atomic<bool> raced{false};
  Intruder intruder(server_->BaseUrl());
  auto knocking = std::async(std::launch::async, [&] { return intruder.Knock(a.device.uid, raced, kRaceTimeout); });
  auto invitee = std::async(std::launch::async, [&] { return Long(b, {"wait-invite", "--accept", "--seconds", "60"}); });
  const ProcessResult inviter = Long(a, {"invite", "--friend", b.short_id});
  const ProcessResult accepted = invitee.get();
  raced = true;
  const Intruder::Tally tally = knocking.get();

  ASSERT_TRUE(tally.welcomed) << "the third player never got onto the relay";
  EXPECT_EQ(tally.joined, 0) << "the third player got into the invitation room";
  EXPECT_GT(tally.full, 0) << "the third player never met the room (" << tally.missing << " times missing)";
  EXPECT_EQ(tally.other, 0);
  ASSERT_EQ(inviter.exit_code, 0) << inviter.out << inviter.err;
  ASSERT_EQ(accepted.exit_code, 0) << accepted.out << accepted.err;
  ASSERT_EQ(inviter.OutLines().size(), 2u) << inviter.out;
  ASSERT_EQ(accepted.OutLines().size(), 2u) << accepted.out;
  EXPECT_EQ(ResultFields(inviter.OutLines()[1])["opponent"], b.device.uid);
  EXPECT_EQ(ResultFields(accepted.OutLines()[1])["opponent"], a.device.uid);
}

}  // namespace
