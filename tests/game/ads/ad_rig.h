#pragma once
// A world with the ad screen, the run manager's flags and the first
// network's controller, whose ads come from an ad service of the test's
// choice (our real server on loopback, for most). While a reply from the
// server is awaited, game time stands still.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/ads/GoogleAdMobController.h"
#include "game/run/opritions.h"
#include "platform/ads/ad_clock.h"
#include "platform/ads/ad_network_client.h"
#include "platform/ads/ad_screen.h"
#include "platform/ads/http_ad_service.h"
#include "platform/cloud/curl_http_client.h"
#include "tests/integration/support/server_process.h"

namespace ads_test {

// A clock the test moves.
class TestClock final : public ads::AdClock {
 public:
  std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));
  std::chrono::system_clock::time_point Now() const override { return now; }
};

// One real server per set of ad flags, started when first asked for.
inline integration_test::ServerProcess& AdServer(const std::vector<std::string>& flags) {
  static std::map<std::vector<std::string>, std::unique_ptr<integration_test::ServerProcess>> servers;
  auto& server = servers[flags];
  if (!server) server = std::make_unique<integration_test::ServerProcess>(integration_test::ServerOptions{.flags = flags});
  return *server;
}

inline const std::vector<std::string> kFill = {"--ads-fill", "1", "--threads", "2"};
inline const std::vector<std::string> kNoFill = {"--ads-fill", "0", "--threads", "2"};
inline const std::vector<std::string> kSlowFill = {"--ads-fill", "1", "--ads-latency-ms", "400", "--threads", "2"};
inline const std::vector<std::string> kFailShow = {"--ads-fill", "1", "--ads-fail-show", "1", "--threads", "2"};

// Forwards to another ad service, notes the game time of every request and
// counts the calls still waiting for their answer, so that the rig can hold
// game time still while the service answers (see AdRig::Await).
class WatchedService final : public ads::AdService {
 public:
  WatchedService(std::shared_ptr<ads::AdService> inner, const engine::World& world)
      : inner_(std::move(inner)), world_(world) {}
  tasks::Task<ads::AdFill> Request(const ads::AdRequest& request) override {
    asked[request.format].push_back(world_.GetTime().time);
    return Watched(inner_->Request(request));
  }
  tasks::Task<tasks::Unit> Report(const ads::AdEventReport& report) override { return Watched(inner_->Report(report)); }
  tasks::Task<std::string> Creative(const std::string& id) override { return Watched(inner_->Creative(id)); }
  // Calls whose answer has not yet been handed on.
  int Waiting() const { return waiting_.load(); }

  std::map<std::string, std::vector<double>> asked;  // game times of the requests, by format

 private:
  // The same outcome, counted as waiting until the caller's own continuation
  // (which queues the answer for the main thread) has run.
  template <class T>
  tasks::Task<T> Watched(tasks::Task<T> inner) {
    ++waiting_;
    tasks::TaskSource<T> source;
    tasks::Task<T> out = source.GetTask();
    inner.ContinueWith([this, source](const tasks::Task<T>& done) mutable {
      if (done.IsCompletedSuccessfully()) source.SetResult(done.Result());
      else if (done.IsCanceled()) source.SetCanceled();
      else source.SetError(done.Error());
      --waiting_;
    });
    return out;
  }
  std::shared_ptr<ads::AdService> inner_;
  const engine::World& world_;
  std::atomic<int> waiting_{0};
};

class AdRig {
 public:
  // Ads from the service at `base_url` over the real HTTP client.
  explicit AdRig(const std::string& base_url) {
    http_ = std::make_shared<cloud::CurlHttpClient>();
    Init(std::make_shared<ads::HttpAdService>(http_, base_url));
  }
  // Ads from `service`.
  explicit AdRig(std::shared_ptr<ads::AdService> service) { Init(std::move(service)); }
  ~AdRig() {
    if (http_) http_->Shutdown();
  }

  void Init(std::shared_ptr<ads::AdService> service) {
    requests = std::make_shared<WatchedService>(std::move(service), world);
    client = std::make_shared<ads::AdNetworkClient>(requests, world.MainThread());
    ads::ProvideAdNetworks(world.GetServices(), client);
    world.GetServices().Provide<ads::AdClock>(clock);
    engine::Obj boat = world.CreateObject("Character");
    op = world.CreateObject("Op").AddComponent<opritions>([&](opritions& o) { o.Player = boat; });
    screen = world.CreateObject("AdScreen").AddComponent<ads::AdScreen>();
    status = world.CreateObject("AdStatus");
    status.AddComponent<engine::Label>();
  }
  // Adds the first network's controller, its events recorded by name.
  engine::Ref<GoogleAdMobController> AddController() {
    admob = world.CreateObject("GoogleAdMob").AddComponent<GoogleAdMobController>([&](GoogleAdMobController& c) {
      c.OP = op;
      c.statusText = status;
    });
    Record("OnAdLoadedEvent", admob->OnAdLoadedEvent);
    Record("OnAdFailedToLoadEvent", admob->OnAdFailedToLoadEvent);
    Record("OnAdOpeningEvent", admob->OnAdOpeningEvent);
    Record("OnAdClosedEvent", admob->OnAdClosedEvent);
    Record("OnAdRewordedLoadedEvent", admob->OnAdRewordedLoadedEvent);
    Record("OnAdRewordedFiledEvent", admob->OnAdRewordedFiledEvent);
    Record("AdRewordedOpinning", admob->AdRewordedOpinning);
    Record("OnAdRewordedIsShowedEvent", admob->OnAdRewordedIsShowedEvent);
    Record("OnUserEarnedRewardEvent", admob->OnUserEarnedRewardEvent);
    Record("OnAdinterstitialAdLoadedEvent", admob->OnAdinterstitialAdLoadedEvent);
    Record("OnAdinterstitialOpinning", admob->OnAdinterstitialOpinning);
    Record("OnAdinterstitialAdClosedEvent", admob->OnAdinterstitialAdClosedEvent);
    return admob;
  }

  // Steps frames of 1/60 s, each followed by a short real pause, until
  // `done` holds or `seconds` of real time pass. While the ad service is
  // answering, game time stands still: to the game the service answers at
  // once, so what a test measures in game time does not depend on how fast a
  // loaded machine replies.
  bool Await(const std::function<bool()>& done, double seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (requests->Waiting() == 0) world.Step(kFrame);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Steps `seconds` of frames without pausing (an ad's showing needs no server).
  void Frames(double seconds) { world.Run(seconds, 60); }
  // Waits until the status text holds `line`.
  bool AwaitLine(const std::string& line, double seconds = 10) {
    return Await([&] { return CountOf(line) > 0; }, seconds);
  }

  // The status text's lines that contain `part` and not `unless`.
  std::vector<std::string> Lines(const std::string& part, const std::string& unless = "\x01") const {
    std::vector<std::string> out;
    std::string text = status.GetComponent<engine::Label>()->text, line;
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      line = text.substr(start, end - start);
      if (line.find(part) != std::string::npos && line.find(unless) == std::string::npos) out.push_back(line);
      start = end + 1;
    }
    return out;
  }
  int CountOf(const std::string& line) const {
    int n = 0;
    for (const auto& l : Lines(line))
      if (l == line) ++n;
    return n;
  }
  std::string StatusText() const { return status.GetComponent<engine::Label>()->text; }

  static constexpr double kFrame = 1.0 / 60;
  engine::World world;
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  std::shared_ptr<WatchedService> requests;
  std::shared_ptr<ads::AdNetworkClient> client;
  engine::Ref<opritions> op;
  engine::Ref<ads::AdScreen> screen;
  engine::Ref<GoogleAdMobController> admob;
  engine::Obj status;
  std::vector<std::string> events;  // the controller's events, in the order raised

 private:
  void Record(const std::string& name, engine::Event<>& event) {
    event.AddListener([this, name] { events.push_back(name); });
  }
  std::shared_ptr<cloud::CurlHttpClient> http_;
};

}  // namespace ads_test
