// Online races between real games: two headless games with data folders of
// their own race each other through the real server and its relay, with the
// game's race bot at the controls of each.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "server/relay/relay_registry.h"
#include "tests/integration/relays/redis_server.h"
#include "tests/integration/support/game_server_test.h"
#include "tests/integration/support/http_client.h"
#include "tests/integration/support/result_line.h"
#include "tests/integration/support/udp_proxy.h"

namespace {

using integration_test::Device;
using integration_test::ProcessResult;
using integration_test::ResultFields;

// One race: matching, about 100 s of racing and the result's write.
constexpr auto kRaceTimeout = std::chrono::seconds(300);
// How long the relay directory may take to tell of a change (a heartbeat,
// the server's read of it), with a margin for a loaded machine.
constexpr auto kDirectoryLag = std::chrono::seconds(15);


class OnlineRace : public integration_test::GameServerTest {
 protected:
  static void SetUpTestSuite() { StartServer({"--relay", "127.0.0.1:0"}); }
  OnlineRace() { game_errors_ = integration_test::ErrorOutput::kSeparate; }

  void SignUp(Device& device, const std::string& name) {
    const ProcessResult r = Bot(device, {"signup", "--email", integration_test::UniqueEmail(name), "--password",
                                         "river-boat-7", "--name", name});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    device.uid = integration_test::UidOf(r.LastLine());
    ASSERT_FALSE(device.uid.empty()) << r.out;
  }
  ProcessResult Race(const Device& device, std::vector<std::string> flags = {}) const {
    std::vector<std::string> all = {"--headless", "--data",     device.data.path().string(),
                                    "--server",   server_->BaseUrl(), "--bot", "race"};
    all.insert(all.end(), flags.begin(), flags.end());
    return integration_test::RunProcess(integration_test::GameBinary(), all, {}, kRaceTimeout, game_errors_);
  }
  // Starts a race bot with --trace (its log on stderr) and waits, bounded,
  // until it has printed `line`; what it printed by then comes in `seen`.
  integration_test::Spawned StartRaceUntil(const Device& device, const std::string& line, std::string& seen) const {
    const integration_test::Spawned game =
        integration_test::Spawn(integration_test::GameBinary(),
                                {"--headless", "--data", device.data.path().string(), "--server", server_->BaseUrl(),
                                 "--bot", "race", "--trace"},
                                {}, integration_test::ErrorOutput::kSeparate);
    ReadUntil(game, line, seen);
    return game;
  }
  static bool ReadUntil(const integration_test::Spawned& game, const std::string& line, std::string& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    char buffer[4096];
    while (seen.find(line) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      const ssize_t n = read(game.err, buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    return seen.find(line) != std::string::npos;
  }
  // Reads what is left of the game's output until it ends; its exit code.
  static int Finish(const integration_test::Spawned& game, std::string& out, std::string& err) {
    char buffer[4096];
    for (ssize_t n; (n = read(game.err, buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<std::size_t>(n));
    for (ssize_t n; (n = read(game.out, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    int status = 0;
    waitpid(game.pid, &status, 0);
    close(game.err);
    close(game.out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string LastLineOf(const std::string& text) {
    std::string last, line;
    std::istringstream lines(text);
    while (std::getline(lines, line))
      if (!line.empty()) last = line;
    return last;
  }

  nlohmann::json Profile(const std::string& uid) {
    const auto text = StoredText("User/" + uid);
    return text ? nlohmann::json::parse(*text) : nlohmann::json::object();
  }
};

// Two games started together meet, race to the end, and each counts its own
// result once: one wins and one loses, each naming the other; the muted
// player's opponent hears nothing while the muted player hears its opponent.
TEST_F(OnlineRace, TwoGamesStartedTogetherRaceToOneWinAndOneLoss) {
  Device a, b;
  ASSERT_NO_FATAL_FAILURE(SignUp(a, "Salem"));
  ASSERT_NO_FATAL_FAILURE(SignUp(b, "Noor"));
  const int repeats = std::getenv("VORKAN_RACE_REPEATS") ? std::atoi(std::getenv("VORKAN_RACE_REPEATS")) : 1;
  for (int race = 0; race < std::max(repeats, 1); ++race) {
    SCOPED_TRACE("race " + std::to_string(race + 1));
    const nlohmann::json a_before = Profile(a.uid), b_before = Profile(b.uid);
    auto muted = std::async(std::launch::async, [&] { return Race(a, {"--mute"}); });
    const ProcessResult rb = Race(b);
    const ProcessResult ra = muted.get();
    ASSERT_EQ(ra.exit_code, 0) << ra.err;
    ASSERT_EQ(rb.exit_code, 0) << rb.err;
    auto fa = ResultFields(ra.LastLine()), fb = ResultFields(rb.LastLine());
    EXPECT_EQ(fa["opponent"], b.uid) << ra.LastLine();
    EXPECT_EQ(fb["opponent"], a.uid) << rb.LastLine();
    EXPECT_EQ(fa["opponent_name"], "Noor");
    EXPECT_EQ(fb["opponent_name"], "Salem");
    ASSERT_TRUE((fa["result"] == "win" && fb["result"] == "lose") || (fa["result"] == "lose" && fb["result"] == "win"))
        << ra.LastLine() << "\n" << rb.LastLine();
    EXPECT_EQ(std::stod(fb["voice_level_max"]), 0) << "the muted player's opponent heard nothing";
    EXPECT_GT(std::stod(fa["voice_level_max"]), 0) << "the muted player hears its opponent";

    // Each record holds its one result and the race's catch once (revives paid in diamonds).
    for (auto [device, fields, before] : {std::tuple{&a, &fa, &a_before}, std::tuple{&b, &fb, &b_before}}) {
      const nlohmann::json after = Profile(device->uid);
      const bool won = (*fields)["result"] == "win";
      EXPECT_EQ(after["Wins"].get<int>(), (*before)["Wins"].get<int>() + (won ? 1 : 0)) << device->uid;
      EXPECT_EQ(after["Lose"].get<int>(), (*before)["Lose"].get<int>() + (won ? 0 : 1)) << device->uid;
      EXPECT_EQ(after["Fish"].get<int>(), (*before)["Fish"].get<int>() + std::stoi((*fields)["fish"])) << device->uid;
      EXPECT_EQ(after["Diamond"].get<int>(), (*before)["Diamond"].get<int>() - 2 * std::stoi((*fields)["revives"]));
    }
  }
}

// A racer that taps the opponent's card sees the opponent in the profile
// viewer: its name and short ID, printed before its race line.
TEST_F(OnlineRace, TheOpponentsCardOpensTheViewerOnTheOtherPlayer) {
  Device a, b;
  ASSERT_NO_FATAL_FAILURE(SignUp(a, "Yara"));
  ASSERT_NO_FATAL_FAILURE(SignUp(b, "Fadi"));
  const nlohmann::json b_record = Profile(b.uid);
  auto viewer = std::async(std::launch::async, [&] { return Race(a, {"--card", "opponent"}); });
  const ProcessResult rb = Race(b);
  const ProcessResult ra = viewer.get();
  ASSERT_EQ(ra.exit_code, 0) << ra.err;
  ASSERT_EQ(rb.exit_code, 0) << rb.err;
  ASSERT_EQ(ra.OutLines().size(), 2u) << ra.out;
  ASSERT_EQ(rb.OutLines().size(), 1u) << rb.out << "only the racer given --card prints a viewer line";
  const std::string card = ra.OutLines()[0];
  ASSERT_EQ(card.rfind("profile: ", 0), 0u) << card;
  auto shown = ResultFields(card);
  EXPECT_EQ(shown["name"], b_record["Name"].get<std::string>()) << card;
  EXPECT_EQ(shown["id"], b_record["uID"].get<std::string>()) << card;
  EXPECT_EQ(ResultFields(ra.OutLines()[1])["opponent"], b.uid) << "the race line follows";
}

// A game that dies mid-race leaves its opponent the winner, by being gone,
// once the relay has given up waiting for it to come back.
TEST_F(OnlineRace, AGameKilledMidRaceLeavesItsOpponentWinningByBeingGone) {
  Device a, b;
  ASSERT_NO_FATAL_FAILURE(SignUp(a, "Hadi"));
  ASSERT_NO_FATAL_FAILURE(SignUp(b, "Rana"));
  auto survivor = std::async(std::launch::async, [&] { return Race(a, {"--trace"}); });
  std::string seen;
  const integration_test::Spawned victim = StartRaceUntil(b, "race: started", seen);
  ASSERT_GT(victim.pid, 0);
  ASSERT_NE(seen.find("race: started"), std::string::npos) << seen;
  std::this_thread::sleep_for(std::chrono::seconds(5));
  kill(victim.pid, SIGKILL);
  std::string out, err;
  Finish(victim, out, err);

  const ProcessResult r = survivor.get();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto fields = ResultFields(r.LastLine());
  EXPECT_EQ(fields["result"], "gone") << r.LastLine();
  EXPECT_EQ(fields["opponent"], b.uid);
  EXPECT_NE(r.err.find("reconnecting"), std::string::npos) << "the seat was kept a while first";
  EXPECT_EQ(Profile(a.uid)["Wins"].get<int>(), 1);
}

// A game whose link goes silent for a while (stopped, as in a tunnel) gets
// its seat back within the rejoin window and both finish; gone for longer,
// its opponent wins by its being gone.
TEST_F(OnlineRace, ATunnelShorterThanTheRejoinWindowIsRaceOnLongerIsGone) {
  for (int seconds : {4, 15}) {
    SCOPED_TRACE(std::to_string(seconds) + " s in the tunnel");
    Device a, b;
    ASSERT_NO_FATAL_FAILURE(SignUp(a, "Tariq" + std::to_string(seconds)));
    ASSERT_NO_FATAL_FAILURE(SignUp(b, "Lina" + std::to_string(seconds)));
    auto other = std::async(std::launch::async, [&] { return Race(a, {"--trace"}); });
    std::string seen;
    const integration_test::Spawned tunnelled = StartRaceUntil(b, "race: t=10.0", seen);
    ASSERT_GT(tunnelled.pid, 0);
    ASSERT_NE(seen.find("race: t=10.0"), std::string::npos) << seen;
    kill(tunnelled.pid, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    kill(tunnelled.pid, SIGCONT);
    std::string out, err;
    const int code = Finish(tunnelled, out, err);
    const ProcessResult r = other.get();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto fa = ResultFields(r.LastLine());
    if (seconds < 10) {
      ASSERT_EQ(code, 0) << err;
      auto fb = ResultFields(LastLineOf(out));
      EXPECT_TRUE((fa["result"] == "win" && fb["result"] == "lose") || (fa["result"] == "lose" && fb["result"] == "win"))
          << r.LastLine() << "\n" << LastLineOf(out);
      EXPECT_NE(r.err.find("reconnecting"), std::string::npos) << "the partner saw it reconnecting";
    } else {
      EXPECT_EQ(fa["result"], "gone") << r.LastLine();
      const nlohmann::json b_after = Profile(b.uid);
      EXPECT_EQ(b_after["Wins"].get<int>(), 0) << "the player who lost its seat is no winner";
    }
  }
}

// Against a peer that lies: its early win claim, bad mode, far position,
// broken look, another player's name and a resend flood change nothing; the
// honest game does not lose, logs the refusal and names the peer's real uid.
TEST_F(OnlineRace, AHostilePeerCannotWinByLyingNorBreakTheHonestGame) {
  Device honest, liar;
  ASSERT_NO_FATAL_FAILURE(SignUp(honest, "Sami"));
  ASSERT_NO_FATAL_FAILURE(SignUp(liar, "Mallory"));
  auto game = std::async(std::launch::async, [&] { return Race(honest, {"--trace"}); });
  const ProcessResult peer = integration_test::RunProcess(
      HOSTILE_PEER,
      {"--server", server_->BaseUrl(), "--data", liar.data.path().string(), "--seconds", "30", "--win-claim",
       "--bad-mode", "--far-z", "--broken-cloth", "--impersonate", honest.uid, "--resend-flood", "200"},
      {}, kRaceTimeout, integration_test::ErrorOutput::kSeparate);
  const ProcessResult r = game.get();
  ASSERT_EQ(peer.exit_code, 0) << peer.err;
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto fields = ResultFields(r.LastLine());
  EXPECT_NE(fields["result"], "lose") << r.LastLine();
  EXPECT_EQ(fields["opponent"], liar.uid) << r.LastLine();
  EXPECT_NE(r.err.find("Refused the opponent's finish:"), std::string::npos);
  EXPECT_NE(r.err.find("RPC \"Harp\" dropped"), std::string::npos);
  EXPECT_EQ(Profile(honest.uid)["Lose"].get<int>(), 0);
}

// Through a link that loses, duplicates and delays datagrams both ways.
class OnlineRaceOverALossyLink : public OnlineRace {
 protected:
  static void SetUpTestSuite() {
    proxy_ = new integration_test::UdpProxy(0, integration_test::Faults{});
    StartServer({"--relay", "127.0.0.1:0", "--relay-announce", "127.0.0.1:" + std::to_string(proxy_->Port())});
    const std::string relay = server_->StartLine("relay on ");
    proxy_->SetTarget(static_cast<std::uint16_t>(std::stoi(relay.substr(relay.rfind(':') + 1))));
  }
  static void TearDownTestSuite() {
    OnlineRace::TearDownTestSuite();
    delete proxy_;
    proxy_ = nullptr;
  }
  inline static integration_test::UdpProxy* proxy_ = nullptr;
};

TEST_F(OnlineRaceOverALossyLink, TheRaceStillEndsInOneWinAndOneLoss) {
  Device a, b;
  ASSERT_NO_FATAL_FAILURE(SignUp(a, "Yusuf"));
  ASSERT_NO_FATAL_FAILURE(SignUp(b, "Maya"));
  auto first = std::async(std::launch::async, [&] { return Race(a); });
  const ProcessResult rb = Race(b);
  const ProcessResult ra = first.get();
  ASSERT_EQ(ra.exit_code, 0) << ra.err;
  ASSERT_EQ(rb.exit_code, 0) << rb.err;
  auto fa = ResultFields(ra.LastLine()), fb = ResultFields(rb.LastLine());
  EXPECT_TRUE((fa["result"] == "win" && fb["result"] == "lose") || (fa["result"] == "lose" && fb["result"] == "win"))
      << ra.LastLine() << "\n" << rb.LastLine();
  EXPECT_EQ(fa["opponent"], b.uid);
  EXPECT_EQ(fb["opponent"], a.uid);
  EXPECT_GT(proxy_->Dropped(), 0u) << "the link did lose datagrams";
}

// Races whose relays the server finds in Redis: two relays, none in the
// server itself.
class OnlineRaceThroughTwoRelays : public OnlineRace {
 protected:
  static void SetUpTestSuite() {
    redis_ = new integration_test::RedisServer;
    StartServer({"--redis", redis_->Address()});
    const std::string key = (server_->DataFolder() / "id-token-public.key").string();
    for (auto& relay : relays_)
      relay = new vorkan::relay_test::ChildProcess(
          vorkan::relay_test::AppPath("vorkan-relay"),
          {"--listen", "127.0.0.1:0", "--id-token-public-key", key, "--redis", redis_->Address()});
  }
  static void TearDownTestSuite() {
    for (auto& relay : relays_) delete std::exchange(relay, nullptr);
    OnlineRace::TearDownTestSuite();
    delete std::exchange(redis_, nullptr);
  }
  void SetUp() override {
    if (!integration_test::RedisServer::Installed())
      GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it): races through it are not tested";
    ASSERT_TRUE(redis_->Running());
    OnlineRace::SetUp();
    for (std::size_t i = 0; i < relays_.size(); ++i) {
      if (addresses_[i].empty()) addresses_[i] = relays_[i]->LineAfter("listening on ");
      ASSERT_FALSE(addresses_[i].empty()) << "relay " << i << " did not start";
    }
  }

  // The relays as the directory tells of them now.
  static std::vector<vorkan::relay::RelayEntry> Directory() {
    vorkan::relay::RedisConnection redis(redis_->Address());
    return vorkan::relay::live_relays(redis).value_or(std::vector<vorkan::relay::RelayEntry>{});
  }
  // The first relay for which `wanted` holds, waiting (bounded) until the
  // directory tells of one; "" when none did.
  static std::string AwaitRelay(const std::function<bool(const vorkan::relay::RelayEntry&)>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + kDirectoryLag;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& entry : Directory())
        if (wanted(entry)) return entry.address();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }
  // The relay the server names for a random match of this app and version.
  std::string ServerChoice(const std::pair<std::string, std::string>& app_version) const {
    const integration_test::HttpReply reply = integration_test::HttpClient(server_->BaseUrl())
                                                  .get("/relay?app=" + app_version.first + "&version=" + app_version.second);
    const auto json = reply.json();
    if (reply.status != 200 || !json.is_object()) return "";
    return json["host"].get<std::string>() + ":" + std::to_string(json["port"].get<int>());
  }

  struct Match {
    integration_test::Spawned first, second;
    std::string relay;  // where the two race
  };
  // `a` taps the multiplayer button and waits alone in a room of its own;
  // once the directory and the server know of that room, `b` taps it too.
  // The two meet there and their races start.
  Match MeetAtRandom(const Device& a, const Device& b) {
    Match match;
    std::string seen_a, seen_b;
    match.first = StartRaceUntil(a, "You Are In Room!", seen_a);
    EXPECT_NE(seen_a.find("You Are In Room!"), std::string::npos) << seen_a;
    std::pair<std::string, std::string> waiting;
    match.relay = AwaitRelay([&](const vorkan::relay::RelayEntry& entry) {
      if (entry.waiting.empty()) return false;
      waiting = entry.waiting.front();
      return true;
    });
    EXPECT_FALSE(match.relay.empty()) << "no relay told of the waiting room";
    const auto deadline = std::chrono::steady_clock::now() + kDirectoryLag;
    while (ServerChoice(waiting) != match.relay && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    match.second = StartRaceUntil(b, "race: started", seen_b);
    EXPECT_NE(seen_b.find("race: started"), std::string::npos) << "the second game found no opponent:\n" << seen_b;
    EXPECT_TRUE(ReadUntil(match.first, "race: started", seen_a)) << "the first game's race did not start:\n"
                                                                 << seen_a;
    return match;
  }
  static void KillGame(const integration_test::Spawned& game) {
    if (game.pid <= 0) return;
    kill(game.pid, SIGKILL);
    std::string out, err;
    Finish(game, out, err);
  }
  vorkan::relay_test::ChildProcess* RelayAt(const std::string& address) const {
    for (std::size_t i = 0; i < relays_.size(); ++i)
      if (addresses_[i] == address) return relays_[i];
    return nullptr;
  }

  inline static integration_test::RedisServer* redis_ = nullptr;
  inline static std::array<vorkan::relay_test::ChildProcess*, 2> relays_{};
  inline static std::array<std::string, 2> addresses_{};
};

// The game asks the server for a relay with its app and version, so the
// second player goes to the relay where the first waits, not to the less
// loaded one. That relay killed mid-race: both players are told the race
// server cannot be reached, and a new match meets on the other relay.
TEST_F(OnlineRaceThroughTwoRelays, RandomPlayersMeetOnTheWaitingRelayAndMeetAgainElsewhereWhenItDies) {
  Device a, b;
  ASSERT_NO_FATAL_FAILURE(SignUp(a, "Karim"));
  ASSERT_NO_FATAL_FAILURE(SignUp(b, "Dana"));
  const Match first = MeetAtRandom(a, b);
  vorkan::relay_test::ChildProcess* relay = RelayAt(first.relay);
  if (!relay || HasFailure()) {
    KillGame(first.first), KillGame(first.second);
    FAIL() << "the first match did not start";
  }
  EXPECT_NE(AwaitRelay([&](const auto& entry) { return entry.address() == first.relay && entry.peers == 2; }), "")
      << "both players are not on the relay where the first waited";

  relay->KillNow();
  for (const auto* game : {&first.first, &first.second}) {
    std::string out, err;
    const int code = Finish(*game, out, err);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(err.find("The race stopped: The race server cannot be reached: "), std::string::npos) << err;
    EXPECT_NE(err.find("error key=\"NoConnection\""), std::string::npos) << err;
  }

  ASSERT_NE(AwaitRelay([&](const auto&) { return Directory().size() == 1; }), "")
      << "the killed relay is still in the directory";
  const Match again = MeetAtRandom(a, b);
  EXPECT_NE(again.relay, first.relay);
  EXPECT_FALSE(again.relay.empty());
  KillGame(again.first), KillGame(again.second);
}

}  // namespace
