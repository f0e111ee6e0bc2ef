// The hostile peer against a game's client on the relay of vorkan-server: it
// signs in and finds the relay as a game does, joins the named room and
// sends what it was told, each call stamped with its own verified uid.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/net/server_settings.h"
#include "tests/integration/support/http_client.h"
#include "tests/integration/support/players.h"
#include "tests/integration/support/server_process.h"
#include "tests/server/relay/child_process.h"
#include "tests/server/relay/game_device.h"

namespace vorkan::relay_test {
namespace {

using namespace std::chrono_literals;

TEST(HostilePeerTest, ItJoinsLikeAGameAndSendsWhatItIsToldUnderItsOwnUid) {
  integration_test::ServerProcess server({.flags = {"--relay", "127.0.0.1:0"}});
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  integration_test::HttpClient http(server.BaseUrl());
  auto victim = integration_test::sign_up(http, "victim");
  auto hostile = integration_test::sign_up(http, "hostile");
  // The address comes from the server's /relay answer, so both players meet on the relay that this
  // server runs.
  auto relay = net::ParseRelayAddress(http.get("/relay").body);
  ASSERT_TRUE(relay);

  // Declared before the peer, so the folder outlives the process that uses it.
  integration_test::TempFolder data;
  ChildProcess peer(HOSTILE_PEER, {"--server",      server.BaseUrl(), "--data",         data.path().string(),
                                   "--email",       hostile.email,    "--password",     "secret-pass",
                                   "--room",        "duel",           "--seconds",      "12",
                                   "--win-claim",   "--bad-mode",     "--far-z",        "--broken-cloth",
                                   "--impersonate", victim.uid,       "--resend-flood", "30"});
  // Actor 1 shows that the peer was first in the room. Waiting for this line also keeps the game
  // from joining before it, and leaves the lines printed afterwards for LinesUntil below.
  EXPECT_EQ(peer.LineAfter("hostile: joined actor="), "1 uid=" + hostile.uid);

  GameDevice game(*relay, victim.id_token);
  game.client->JoinOrCreateRoom("duel", {2, true, false, true});
  ASSERT_TRUE(StepUntil(
      {&game}, [&] { return game.joined; }, 20s));
  // GameDevice records calls through the handlers of its Character template, so calls are heard
  // only on such objects.
  ASSERT_TRUE(game.client->Instantiate("Character", {-0.4f, 0.15f, 0}, {}));
  // Compares the whole entry, so a call with an argument must be given with it, as in
  // "SetAnemyInfo " plus the uid.
  auto heard = [&](const std::string& call) {
    return std::find(game.calls.begin(), game.calls.end(), hostile.uid + " " + call) != game.calls.end();
  };
  ASSERT_TRUE(StepUntil(
      {&game}, [&] { return heard("AnemyWin"); }, 20s))
      << "no win claim arrived";
  // The count must be exactly the 30 given to --resend-flood.
  EXPECT_TRUE(StepUntil(
      {&game}, [&] { return std::count(game.calls.begin(), game.calls.end(), hostile.uid + " resend") == 30; }, 10s));
  // Matched as prefixes: the trailing space in "SetAnemyInfo " asks for the method with whatever
  // argument follows.
  for (const char* call : {"Harp 9", "SetZpos 1000000000", "SetAnemyRichTheEndline", "Harp 3", "SetAnemyInfo "}) {
    bool found = std::any_of(game.calls.begin(), game.calls.end(),
                             [&](const std::string& c) { return c.rfind(hostile.uid + " " + call, 0) == 0; });
    EXPECT_TRUE(found) << call;
  }
  EXPECT_TRUE(heard("SetAnemyInfo " + victim.uid)) << "the claim names the victim, the stamp the sender";
  // The space after the uid keeps a longer uid with the same beginning from passing.
  EXPECT_TRUE(std::none_of(game.calls.begin(), game.calls.end(), [&](const std::string& c) {
    return c.rfind(hostile.uid + " ", 0) != 0;
  })) << "a call arrived stamped with another uid";

  // What it sent, it printed.
  auto lines = peer.LinesUntil("hostile: done sent=", 20s);
  ASSERT_FALSE(lines.empty());
  // After a timeout the last line would be another one, so this also fails when the peer never
  // finished.
  EXPECT_EQ(lines.back(), "hostile: done sent=38");
  // The peer prints the far position as 1e+09, where the game's handler wrote 1000000000, and sums
  // up the flood in one line.
  for (const char* line :
       {"Harp 9", "SetZpos 1e+09", "SetAnemyRichTheEndline", "Harp 3", "AnemyWin", "resend x30", "SetAnemyInfo"}) {
    bool printed = std::any_of(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.rfind("sent: " + std::string(line), 0) == 0; });
    EXPECT_TRUE(printed) << line;
  }
}

}  // namespace
}  // namespace vorkan::relay_test
