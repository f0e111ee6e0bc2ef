// vorkan-match-time: players asking for a random match one after another, as
// the game does: GET <server>/relay?app=&version= (the relay directory), an
// ENet connection to the relay named, the hello, JoinRandom, and CreateRoom
// when no room waits. For each player it measures the time from "match me"
// (the directory lookup) to "joined" (its room joined), and for those that
// joined a room where another player waited, that time is also the time to
// meet an opponent. Players arrive every --interval-ms; the run ends when
// every player has joined or --seconds have passed. The last line:
//   match: players=N joined=N met=N alone=N failed=N p50_ms=... p99_ms=... max_ms=... found_p99_ms=...
#include <enet/enet.h>
#include <sodium.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cloud/curl_http_client.h"
#include "platform/net/relay_link.h"
#include "platform/net/server_settings.h"
#include "server/tokens/id_token.h"

namespace {

namespace wire = net::wire;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string server;
  std::string signing_key;
  std::string version = "bench";
  int players = 200;
  int interval_ms = 50;
  int seconds = 60;
};

double MsSince(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// One player's way from "match me" to its room.
class Player {
 public:
  Player(std::string token, const Options& options) : token_(std::move(token)), options_(options) {}

  void Start(cloud::HttpClient& http) {
    started_ = Clock::now();
    lookup_ = http.Get(options_.server + "/relay", "app=vorkan&version=" + options_.version);
  }
  bool Started() const { return lookup_.has_value(); }
  // Moves on as far as it can without waiting.
  void Step() {
    if (failed_ || !lookup_) return;
    if (!link_) {
      if (!lookup_->IsCompleted()) return;
      auto address = lookup_->IsCompletedSuccessfully() && lookup_->Result().status == 200
                         ? net::ParseRelayAddress(lookup_->Result().body)
                         : std::nullopt;
      if (!address) return Fail();
      link_ = std::make_unique<net::RelayLink>();
      if (!link_->Connect(*address)) return Fail();
    }
    link_->Service(0, [this](net::RelayLink::Event& e) { Handle(e); });
  }
  void Leave() {
    if (link_ && link_->IsConnected()) link_->DisconnectNow();
  }

  bool Failed() const { return failed_; }
  std::optional<double> JoinedMs() const {
    return joined_ ? std::optional<double>(MsSince(started_, *joined_)) : std::nullopt;
  }
  bool Found() const { return found_; }  // joined a room where another player waited
  bool Met() const { return met_; }      // has an opponent in its room
  bool Done() const { return failed_ || (joined_ && met_); }

 private:
  void Handle(net::RelayLink::Event& e) {
    if (e.type == net::RelayLink::Event::kConnected) {
      link_->Send(wire::Hello{token_, "vorkan", options_.version});
      return;
    }
    if (e.type == net::RelayLink::Event::kDisconnected) return Fail();
    if (std::get_if<wire::Welcome>(&e.message)) {
      link_->Send(wire::JoinRandom{});
    } else if (auto* failed = std::get_if<wire::OperationFailed>(&e.message)) {
      if (failed->operation != wire::Operation::kJoinRandom) return Fail();
      link_->Send(wire::CreateRoom{"", {2, true, true, true}});
    } else if (auto* joined = std::get_if<wire::Joined>(&e.message)) {
      joined_ = Clock::now();
      found_ = met_ = joined->players.size() >= 2;
    } else if (std::get_if<wire::PlayerJoined>(&e.message)) {
      met_ = true;
    } else if (std::get_if<wire::Refused>(&e.message)) {
      Fail();
    }
  }
  void Fail() { failed_ = true; }

  std::string token_;
  const Options& options_;
  Clock::time_point started_{};
  std::optional<tasks::Task<cloud::HttpResponse>> lookup_;
  std::unique_ptr<net::RelayLink> link_;
  std::optional<Clock::time_point> joined_;
  bool found_ = false, met_ = false, failed_ = false;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"vorkan-match-time: random matches through the relay directory; prints the time to joined"};
  app.add_option("--server", o.server, "http://HOST:PORT of a vorkan-server with --redis")->required();
  app.add_option("--signing-key", o.signing_key, "the ID token signing key file (id-token-signing.key)")->required();
  app.add_option("--players", o.players, "players, one after another (bounded to 2000)")->capture_default_str();
  app.add_option("--interval-ms", o.interval_ms, "time between two players' requests")->capture_default_str();
  app.add_option("--seconds", o.seconds, "longest run (bounded to 600)")->capture_default_str();
  app.add_option("--version", o.version, "the game version the players ask for")->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  o.players = std::clamp(o.players, 2, 2000);
  o.seconds = std::clamp(o.seconds, 1, 600);
  o.interval_ms = std::clamp(o.interval_ms, 0, 10000);
  if (sodium_init() < 0 || enet_initialize() != 0) return 1;
  const auto signer = vorkan::server::IdTokenSigner::load(o.signing_key);

  const auto now_s =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::vector<Player> players;
  players.reserve(static_cast<std::size_t>(o.players));
  for (int i = 0; i < o.players; ++i) {
    const std::string uid = "match-" + std::to_string(i);
    players.emplace_back(signer.sign({uid, uid + "@load.invalid", "Vorkan", now_s, now_s + 3600}), o);
  }

  cloud::CurlHttpOptions http_options;
  http_options.connections_per_host = 32;
  cloud::CurlHttpClient http(http_options);
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(o.seconds);
  while (Clock::now() < deadline) {
    const auto due = static_cast<std::size_t>(MsSince(start, Clock::now()) / std::max(o.interval_ms, 1)) + 1;
    for (std::size_t i = 0; i < players.size() && i < due; ++i)
      if (!players[i].Started()) players[i].Start(http);
    bool all_done = true;
    for (auto& p : players) {
      p.Step();
      all_done = all_done && p.Started() && p.Done();
    }
    if (all_done) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }

  std::vector<double> joined, found;
  int met = 0, alone = 0, failed = 0;
  for (auto& p : players) {
    if (auto ms = p.JoinedMs()) {
      joined.push_back(*ms);
      if (p.Found()) found.push_back(*ms);
      (p.Met() ? met : alone) += 1;
    } else {
      ++failed;
    }
    p.Leave();
  }
  std::printf("match: players=%d joined=%zu met=%d alone=%d failed=%d p50_ms=%.2f p99_ms=%.2f max_ms=%.2f found_p99_ms=%.2f\n",
              o.players, joined.size(), met, alone, failed, Percentile(joined, 0.5), Percentile(joined, 0.99),
              joined.empty() ? 0.0 : *std::max_element(joined.begin(), joined.end()), Percentile(found, 0.99));
  http.Shutdown();
  enet_deinitialize();
  return failed == 0 ? 0 : 1;
}
