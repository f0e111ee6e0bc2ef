/*
 * Drives the first ad network: it requests and shows five kinds of ad and passes their events on
 * to game events, the status text and the log. Creation initialises the SDK, then requests one
 * interstitial and one rewarded ad. Banner, interstitial and rewarded requests replace the held
 * ad, attach its handlers and load last. The interstitial and rewarded handlers also set the ready
 * flags on OP that the game reads. An app-open ad is kept until the app comes to the foreground,
 * and is shown then if it has not expired.
 */
#include "game/ads/GoogleAdMobController.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "game/ads/ad_units.h"
#include "platform/ads/ad_clock.h"

std::string AmountText(double amount) {
  char buf[64];
  auto end = std::to_chars(buf, buf + sizeof buf, amount).ptr;
  return std::string(buf, end);
}

std::string PaidStatus(const std::string& sentence, const ads::AdValue& value) {
  return sentence + " (currency: " + value.currency_code + ", value: " + std::to_string(value.value);
}

// Null when no such service is registered; the request methods then stop before they create an ad.
ads::FirstAdNetwork* GoogleAdMobController::Network() const {
  return GetWorld().GetServices().Get<ads::FirstAdNetwork>();
}

// The app-open expiry is both set and tested with this time, so the two always use the same clock
// rule.
std::chrono::system_clock::time_point GoogleAdMobController::Now() const {
  if (auto* clock = GetWorld().GetServices().Get<ads::AdClock>()) return clock->Now();
  return std::chrono::system_clock::now();
}

ads::AdRequestOptions GoogleAdMobController::NewRequest() const { return {{ad_units::kKeyword}}; }

// Fits only events without arguments; handlers that receive an error, a reward or a value are
// passed to Keep directly.
std::function<void()> GoogleAdMobController::Handler(std::function<void()> fn) {
  return Keep([fn = std::move(fn)] { engine::Guarded(fn); });
}

// The text and the flag are captured by value, because the append may run after this call has
// returned. The label is changed on the network's main loop, since ad events can arrive on another
// thread; with no network the append runs at once.
void GoogleAdMobController::AppendStatus(const std::string& text, bool line_break) {
  auto append = Keep([this, text, line_break] {
    if (!statusText) return;
    if (auto label = statusText.GetComponent<engine::Label>()) label->text += (line_break ? "\n" : "") + text;
  });
  if (auto* network = Network()) network->RunOnMainLoop(append);
  else append();
}

// The log gets the message at once, while the label may follow later on the main loop.
void GoogleAdMobController::PrintStatus(const std::string& message) {
  GetLog().Info(message);
  AppendStatus(message, true);
}

void GoogleAdMobController::SetInterstitialReady(bool ready) {
  if (OP) OP->Ad_interstitial_Ready = ready;
}

void GoogleAdMobController::SetRewardedReady(bool ready) {
  if (OP) OP->Ad_rewoarded_Ready = ready;
}

void GoogleAdMobController::OnCreate() {
  ads::FirstAdNetwork* network = Network();
  if (!network) return;
  network->SetIosAppPauseOnBackground(true);
  network->Initialize(Keep([this] {
    GetLog().Info("Initialization complete.");
    // The first requests wait for this callback and then move to the main loop, so no ad is
    // requested here before the SDK is ready.
    Network()->RunOnMainLoop(Keep([this] {
      // The first line of the status text has no line break before it.
      AppendStatus("Initialization complete.", false);
      RequestAndLoadInterstitialAd();
      RequestAndLoadRewardedAd();
    }));
  }));
  Keep(network->AppStateChanged().AddListener([this](ads::AppState state) { OnAppStateChanged(state); }));
}

void GoogleAdMobController::OnDestroy() {
  // The four full-screen ads have the same pointer type and fit one loop; the banner has its own
  // type and line. Ads that were never requested are empty and are skipped.
  for (auto* ad : {&appOpenAd, &interstitialAd, &rewardedAd, &rewardedInterstitialAd})
    if (*ad) (*ad)->Destroy();
  if (bannerView) bannerView->Destroy();
}

// --- banner ---

void GoogleAdMobController::RequestBannerAd() {
  PrintStatus("Requesting Banner ad.");
  // The old banner goes before the network check, so it is removed even when no new one can be
  // created.
  DestroyBannerAd();
  ads::FirstAdNetwork* network = Network();
  if (!network) return;
  bannerView = network->CreateBanner(ad_units::kBanner, ads::BannerPosition::Top);
  auto& on = bannerView->events;
  on.loaded = Handler([this] {
    PrintStatus("Banner ad loaded.");
    OnAdLoadedEvent.Invoke();
  });
  on.failed_to_load = Keep([this](const ads::LoadAdError& e) {
                        PrintStatus("Banner ad failed to load with error: " + e.message);
                        OnAdFailedToLoadEvent.Invoke();
                      });
  on.opening = Handler([this] {
    PrintStatus("Banner ad opening.");
    OnAdOpeningEvent.Invoke();
  });
  on.closed = Handler([this] {
    PrintStatus("Banner ad closed.");
    OnAdClosedEvent.Invoke();
  });
  on.paid = Keep([this](const ads::AdValue& v) { PrintStatus(PaidStatus("Banner ad received a paid event.", v)); });
  // Loading comes last, so that an answer raised during the call already finds its handlers.
  bannerView->Load(NewRequest());
}

void GoogleAdMobController::DestroyBannerAd() {
  // Also called with no banner, as on the first request; the reset leaves the member empty for the
  // next call.
  if (bannerView) bannerView->Destroy();
  bannerView.reset();
}

// --- interstitial ---

void GoogleAdMobController::RequestAndLoadInterstitialAd() {
  // Counted before the network check, so the total includes requests that create no ad.
  ++interstitial_requests;
  PrintStatus("Requesting Interstitial ad.");
  DestroyInterstitialAd();
  ads::FirstAdNetwork* network = Network();
  if (!network) return;
  interstitialAd = network->CreateInterstitial(ad_units::kInterstitial);
  auto& on = interstitialAd->events;
  on.loaded = Handler([this] {
    PrintStatus("Interstitial ad loaded.");
    interstitial_failures_ = 0;
    OnAdinterstitialAdLoadedEvent.Invoke();
    SetInterstitialReady(true);
  });
  on.failed_to_load = Keep([this](const ads::LoadAdError& e) {
                        PrintStatus("Interstitial ad failed to load with error: " + e.message);
                        RetryInterstitial();
                        SetInterstitialReady(false);
                      });
  on.opening = Handler([this] {
    PrintStatus("Interstitial ad opening.");
    // The minimum interval runs from the opening, not from the closing, and an ad that fails to
    // show does not start it.
    last_interstitial_shown_ = GetTime().time;
    OnAdinterstitialOpinning.Invoke();
    SetInterstitialReady(false);
  });
  on.closed = Handler([this] {
    PrintStatus("Interstitial ad closed.");
    OnAdinterstitialAdClosedEvent.Invoke();
    SetInterstitialReady(false);
  });
  on.impression = Handler([this] { PrintStatus("Interstitial ad recorded an impression."); });
  on.failed_to_show = Keep([this](const std::string&) {
                        PrintStatus("Interstitial ad failed to show.");
                        // A failed show is not a failed load: the failure count stays as it is and
                        // a new ad is requested without a wait.
                        RequestAndLoadInterstitialAd();
                      });
  on.paid = Keep([this](const ads::AdValue& v) {
               PrintStatus(PaidStatus("Interstitial ad received a paid event.", v));
             });
  interstitialAd->Load(NewRequest());
}

// The first retry after a failed load goes at once; each further one waits
// twice as long as the one before (1 s, 2 s, 4 s ...) up to the setting, so
// that an offline game does not ask again and again. A fill starts over.
void GoogleAdMobController::RetryInterstitial() {
  ++interstitial_failures_;
  // Cancelling first keeps at most one timed retry pending; an id of 0 means there is none.
  if (interstitial_retry_) CancelInvoke(interstitial_retry_);
  interstitial_retry_ = 0;
  if (interstitial_failures_ == 1) return RequestAndLoadInterstitialAd();
  // The second failure in a row gives 2^0 = 1 s, the third 2 s, the fourth 4 s. With a setting of
  // 60, the eighth would give 2^6 = 64 s and waits 60 s instead. The exponent stops at 30, so a
  // long run of failures cannot make the number grow without limit before the setting caps it.
  double wait = std::min(std::ldexp(1.0, std::min(interstitial_failures_ - 2, 30)), interstitial_retry_most_seconds);
  interstitial_retry_ = Invoke(
      [this] {
        // Cleared before the request, so that a failure it reports does not cancel a retry that
        // has already run.
        interstitial_retry_ = 0;
        RequestAndLoadInterstitialAd();
      },
      wait);
}

void GoogleAdMobController::ShowInterstitialAd() {
  // An interval of 0 or less, or a negative last opening time, switches the cap off. With an
  // interval of 60 s and an opening at 100 s, a call at 130 s is held back (30 < 60) and one at
  // 160 s is allowed.
  bool capped = interstitial_min_interval_seconds > 0 && last_interstitial_shown_ >= 0 &&
                GetTime().time - last_interstitial_shown_ < interstitial_min_interval_seconds;
  // An ad held back by the cap is not destroyed, so a later call can still show it.
  if (interstitialAd && interstitialAd->IsLoaded() && !capped) return interstitialAd->Show();
  PrintStatus("Interstitial ad is not ready yet.");
  // The closed event is raised although nothing was shown, so that whatever waits for the end of
  // the ad goes on.
  OnAdinterstitialAdClosedEvent.Invoke();
}

void GoogleAdMobController::DestroyInterstitialAd() {
  if (interstitialAd) interstitialAd->Destroy();
  interstitialAd.reset();
}

// --- rewarded ---

void GoogleAdMobController::RequestAndLoadRewardedAd() {
  ++rewarded_requests;
  PrintStatus("Requesting Rewarded ad.");
  // The ad of an earlier request is destroyed, not only dropped, so that it
  // raises nothing more.
  if (rewardedAd) rewardedAd->Destroy();
  rewardedAd.reset();
  ads::FirstAdNetwork* network = Network();
  if (!network) return;
  rewardedAd = network->CreateRewarded(ad_units::kRewarded);
  auto& on = rewardedAd->events;
  on.loaded = Handler([this] {
    PrintStatus("Reward ad loaded.");
    OnAdRewordedLoadedEvent.Invoke();
    SetRewardedReady(true);
  });
  on.failed_to_load = Keep([this](const ads::LoadAdError&) {
                        PrintStatus("Reward ad failed to load.");
                        // Unlike an interstitial, a rewarded ad that fails to load is not
                        // requested again here; listeners only get this event.
                        OnAdRewordedFiledEvent.Invoke();
                      });
  on.opening = Handler([this] {
    PrintStatus("Reward ad opening.");
    AdRewordedOpinning.Invoke();
    SetRewardedReady(false);
  });
  on.failed_to_show = Keep([this](const std::string& message) {
                        PrintStatus("Reward ad failed to show with error: " + message);
                        // The same event as for a failed load, so listeners cannot tell the two
                        // cases apart.
                        OnAdRewordedFiledEvent.Invoke();
                      });
  on.closed = Handler([this] {
    SetRewardedReady(false);
    PrintStatus("Reward ad closed.");
    // The banner raises this event too when it closes, so a listener cannot tell from it which ad
    // ended.
    OnAdClosedEvent.Invoke();
  });
  on.earned_reward = Keep([this](const ads::Reward& reward) {
                       // Only this handler raises the reward events. An ad closed before the
                       // reward is earned raises OnAdClosedEvent alone, so a reward must not be
                       // tied to closing.
                       OnAdRewordedIsShowedEvent.Invoke();
                       PrintStatus("User earned Reward ad reward: " + AmountText(reward.amount));
                       OnUserEarnedRewardEvent.Invoke();
                     });
  on.impression = Handler([this] { PrintStatus("Reward ad recorded an impression."); });
  on.paid = Keep([this](const ads::AdValue& v) {
               PrintStatus(PaidStatus("Rewarded ad received a paid event.", v));
             });
  rewardedAd->Load(NewRequest());
}

void GoogleAdMobController::ShowRewardedAd() {
  if (rewardedAd) return rewardedAd->Show();
  PrintStatus("Rewarded ad is not ready yet.");
}

// --- rewarded interstitial ---

void GoogleAdMobController::RequestAndLoadRewardedInterstitialAd() {
  PrintStatus("Requesting Rewarded Interstitial ad.");
  ads::FirstAdNetwork* network = Network();
  if (!network) return;
  // Here the network hands over an ad that is already loaded, so its handlers are attached inside
  // the callback. The ad held so far stays until a new one arrives, and a failed load leaves it in
  // place.
  network->LoadRewardedInterstitial(
      ad_units::kRewardedInterstitial, NewRequest(),
      Keep([this](std::shared_ptr<ads::FullScreenAd> ad, std::optional<ads::LoadAdError> error) {
        if (error) return PrintStatus("Rewarded Interstitial ad load failed with error: " + error->message);
        if (rewardedInterstitialAd) rewardedInterstitialAd->Destroy();
        rewardedInterstitialAd = ad;
        PrintStatus("Rewarded Interstitial ad loaded.");
        auto& on = ad->events;
        // The ad's own handlers store this lambda, so it holds the ad weakly; a shared pointer
        // would make the ad own itself and never be freed. The comparison keeps a late event of an
        // old ad from dropping a newer one.
        auto drop = [this, held = std::weak_ptr<ads::FullScreenAd>(ad)] {
          if (rewardedInterstitialAd == held.lock()) rewardedInterstitialAd.reset();
        };
        on.opening = Handler([this] { PrintStatus("Rewarded Interstitial ad presented."); });
        on.closed = Handler([this, drop] {
          PrintStatus("Rewarded Interstitial ad dismissed.");
          drop();
        });
        on.failed_to_show = Keep([this, drop](const std::string& message) {
                              PrintStatus("Rewarded Interstitial ad failed to present with error: " + message);
                              drop();
                            });
        on.paid = Keep([this](const ads::AdValue& v) {
                    PrintStatus(PaidStatus("Rewarded Interstitial ad received a paid event.", v));
                  });
        on.impression = Handler([this] { PrintStatus("Rewarded Interstitial ad recorded an impression."); });
      }));
}

void GoogleAdMobController::ShowRewardedInterstitialAd() {
  if (!rewardedInterstitialAd) return PrintStatus("Rewarded Interstitial ad is not ready yet.");
  // Attached at each show, replacing the handler of an earlier call. The reward is only written to
  // the status text and the log; no game event is raised.
  rewardedInterstitialAd->events.earned_reward = Keep([this](const ads::Reward& reward) {
    PrintStatus("Rewarded Interstitial ad Rewarded : " + AmountText(reward.amount));
  });
  auto ad = rewardedInterstitialAd;  // its events may drop it while it shows
  ad->Show();
}

// --- app-open ---

void GoogleAdMobController::RequestAndLoadAppOpenAd() {
  PrintStatus("Requesting App Open ad.");
  ads::FirstAdNetwork* network = Network();
  if (!network) return;
  network->LoadAppOpen(
      ad_units::kAppOpen, ads::ScreenOrientation::Portrait, NewRequest(),
      Keep([this](std::shared_ptr<ads::FullScreenAd> ad, std::optional<ads::LoadAdError> error) {
        if (error) return PrintStatus("App Open ad failed to load with error: " + error->message);
        PrintStatus("App Open ad loaded. Please background the app and return.");
        // An ad that is on screen is not destroyed when a newer one arrives. Its end step in
        // ShowAppOpenAd then finds that the member has changed and leaves the newer ad alone.
        if (appOpenAd && !isShowingAppOpenAd) appOpenAd->Destroy();
        appOpenAd = ad;
        // The limit counts from the arrival of the ad, not from the request.
        appOpenExpireTime = Now() + APPOPEN_TIMEOUT;
      }));
}

bool GoogleAdMobController::IsAppOpenAdAvailable() const {
  // The showing flag stops a second show if the app state changes while an ad is open. At the
  // expiry time itself the ad already counts as expired.
  return !isShowingAppOpenAd && appOpenAd && Now() < appOpenExpireTime;
}

void GoogleAdMobController::OnAppStateChanged(ads::AppState state) {
  GetLog().Info(std::string("App State is ") + ads::AppStateName(state));
  auto then = Keep([this, state] {
    // The change is logged for every state, but only a move to the foreground tries to show an ad.
    if (state == ads::AppState::Foreground) ShowAppOpenAd();
  });
  if (auto* network = Network()) network->RunOnMainLoop(then);
}

void GoogleAdMobController::ShowAppOpenAd() {
  if (!IsAppOpenAdAvailable()) return;
  // This copy keeps the ad alive through Show, even if an event raised during the call resets the
  // member.
  auto ad = appOpenAd;
  // Runs when the ad closes or fails to show. The showing flag is cleared in both cases, but the
  // ad is destroyed only if it is still the held one. The weak pointer again keeps the ad from
  // owning itself through its handlers.
  auto end = [this, held = std::weak_ptr<ads::FullScreenAd>(ad)] {
    isShowingAppOpenAd = false;
    if (auto a = held.lock(); a && a == appOpenAd) {
      appOpenAd->Destroy();
      appOpenAd.reset();
    }
  };
  auto& on = ad->events;
  on.closed = Handler([this, end] {
    PrintStatus("App Open ad dismissed.");
    end();
  });
  on.failed_to_show = Keep([this, end](const std::string& message) {
                        PrintStatus("App Open ad failed to present with error: " + message);
                        end();
                      });
  on.opening = Handler([this] { PrintStatus("App Open ad opened."); });
  on.impression = Handler([this] { PrintStatus("App Open ad recorded an impression."); });
  on.paid = Keep([this](const ads::AdValue& v) {
               PrintStatus(PaidStatus("App Open ad received a paid event.", v));
             });
  // Set before Show: if the ad fails during the call, `end` clears the flag, and setting it
  // afterwards would block every later app-open ad.
  isShowingAppOpenAd = true;
  ad->Show();
}

// --- inspector, status text ---

void GoogleAdMobController::OpenAdInspector() {
  PrintStatus("Open ad Inspector.");
  ads::FirstAdNetwork* network = Network();
  if (!network) return;
  network->OpenAdInspector(Keep([this](std::optional<std::string> error) {
    // An empty error means success.
    if (error) PrintStatus("ad Inspector failed to open with error: " + *error);
    else PrintStatus("Ad Inspector opened successfully.");
  }));
}

void GoogleAdMobController::copy() {
  // Without a status label the clipboard keeps what it held.
  if (!statusText) return;
  if (auto label = statusText.GetComponent<engine::Label>()) GetWorld().GetDevice().clipboard = label->text;
}

// Only logs the details; it raises no event and starts no retry, which is left to the handlers
// attached with each request.
void GoogleAdMobController::OnAdFailedToLoad(void*, const ads::LoadAdError& args) {
  GetLog().Info("Load error string: " + args.message);
  GetLog().Info("Response info: " + args.response_info);
}
