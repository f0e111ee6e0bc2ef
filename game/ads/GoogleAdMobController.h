#pragma once
// The first ad network's controller: starts the network, loads and shows the
// five formats (banner, interstitial, rewarded, rewarded interstitial,
// app-open), opens the ad inspector, keeps a running status text and tells
// the run manager whether an interstitial and a rewarded ad are ready. It
// grants nothing itself: it raises named events that the scene connects to
// the game's handlers.

#include <chrono>
#include <memory>
#include <string>

#include "game/ads/ad_links.h"
#include "platform/ads/first_network.h"
#include "platform/engine/engine.h"


class GoogleAdMobController : public engine::Component {
 public:
  engine::Ref<AdReadiness> OP;  // the run manager (opritions): its two readiness flags are written here
  static constexpr std::chrono::hours APPOPEN_TIMEOUT{4};
  engine::Obj statusText;     // label of the running status text

  // Banner (OnAdClosedEvent also when a rewarded ad closes).
  engine::Event<> OnAdLoadedEvent, OnAdFailedToLoadEvent, OnAdOpeningEvent, OnAdClosedEvent;
  engine::Event<> OnAdFailedToShowEvent;  // never raised
  // Rewarded.
  engine::Event<> OnAdRewordedLoadedEvent, OnAdRewordedFiledEvent, AdRewordedOpinning, OnAdRewordedIsShowedEvent,
      OnUserEarnedRewardEvent;
  // Interstitial (closed also when one was asked for but is not ready).
  engine::Event<> OnAdinterstitialAdLoadedEvent, OnAdinterstitialOpinning, OnAdinterstitialAdClosedEvent;

  // Settings: the longest pause between two interstitial requests after
  // failures, and the shortest time between two interstitials shown (0: no cap).
  double interstitial_retry_most_seconds = 60;
  double interstitial_min_interval_seconds = 0;

  // Load requests made (for the run manager's callers).
  int rewarded_requests = 0;
  int interstitial_requests = 0;

  void OnCreate() override;
  void OnDestroy() override;

  void RequestBannerAd();
  void DestroyBannerAd();
  void RequestAndLoadInterstitialAd();
  void ShowInterstitialAd();
  void DestroyInterstitialAd();
  void RequestAndLoadRewardedAd();
  void ShowRewardedAd();
  void RequestAndLoadRewardedInterstitialAd();
  void ShowRewardedInterstitialAd();
  void RequestAndLoadAppOpenAd();
  void ShowAppOpenAd();
  bool IsAppOpenAdAvailable() const;
  void OpenAdInspector();
  // Puts the status text on the device's clipboard.
  void copy();
  // A load-failure handler no code registers: logs the error and the response information.
  void OnAdFailedToLoad(void* sender, const ads::LoadAdError& args);

  // Writes `message` to the log now and appends it to statusText on the main loop.
  void PrintStatus(const std::string& message);

 private:
  ads::FirstAdNetwork* Network() const;
  std::chrono::system_clock::time_point Now() const;
  ads::AdRequestOptions NewRequest() const;
  // Runs `fn` as one guarded block that goes on only while this controller lives.
  std::function<void()> Handler(std::function<void()> fn);
  void SetInterstitialReady(bool ready);
  void SetRewardedReady(bool ready);
  void RetryInterstitial();
  void OnAppStateChanged(ads::AppState state);
  void AppendStatus(const std::string& text, bool line_break);

  std::chrono::system_clock::time_point appOpenExpireTime{};
  std::shared_ptr<ads::FullScreenAd> appOpenAd;
  std::shared_ptr<ads::BannerView> bannerView;
  std::shared_ptr<ads::FullScreenAd> interstitialAd;
  std::shared_ptr<ads::FullScreenAd> rewardedAd;
  std::shared_ptr<ads::FullScreenAd> rewardedInterstitialAd;
  bool isShowingAppOpenAd = false;

  int interstitial_failures_ = 0;           // failed loads since the last fill
  engine::RoutineId interstitial_retry_ = 0;
  double last_interstitial_shown_ = -1;     // game time of the last showing
};

// A reward amount in its default text form: "10", "2.5".
std::string AmountText(double amount);
// The status line of a paid event: "<sentence> (currency: <code>, value: <value>".
std::string PaidStatus(const std::string& sentence, const ads::AdValue& value);
