#pragma once
// The one real client behind both ad networks' surfaces: every load is a
// request to our ad service and a fetch of the creative, every showing goes
// to the attached ad screen, and what happens to a shown ad is reported back
// to the service. The service's replies complete on the HTTP thread; every
// event the game hears is queued to the main thread.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/ad_presenter.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/first_network.h"
#include "platform/ads/second_network.h"
#include "platform/engine/services.h"
#include "platform/tasks/executor.h"

namespace ads {

class AdNetworkClient final : public FirstAdNetwork, public SecondAdNetwork, public AdDisplay {
 public:
  // Events are queued to `main_thread` (held weakly: none run once it is gone).
  AdNetworkClient(std::shared_ptr<AdService> service, tasks::Executor& main_thread);
  ~AdNetworkClient() override;

  // The app moved to the foreground or the background (raises AppStateChanged).
  void SetAppState(AppState state);

  // --- the first network ---
  void Initialize(std::function<void()> completed) override;
  void SetIosAppPauseOnBackground(bool pause) override;
  void RunOnMainLoop(std::function<void()> work) override;
  engine::Event<AppState>& AppStateChanged() override { return app_state_; }
  std::shared_ptr<BannerView> CreateBanner(const std::string& unit, BannerPosition position) override;
  std::shared_ptr<FullScreenAd> CreateInterstitial(const std::string& unit) override;
  std::shared_ptr<FullScreenAd> CreateRewarded(const std::string& unit) override;
  void LoadRewardedInterstitial(const std::string& unit, const AdRequestOptions& request,
                                LoadCompletion completed) override;
  void LoadAppOpen(const std::string& unit, ScreenOrientation orientation, const AdRequestOptions& request,
                   LoadCompletion completed) override;
  void OpenAdInspector(std::function<void(std::optional<std::string> error)> closed) override;

  // --- the second network ---
  void SetSdkKey(const std::string& key) override { sdk_key_ = key; }
  void SetUserId(const std::string& user) override;
  void InitializeSdk() override;
  engine::Event<>& SdkInitialized() override { return sdk_initialized_; }
  void SetBannerBackgroundColor(const std::string& unit, engine::Color color) override;
  void LoadRewardedAd(const std::string& unit) override;
  bool IsRewardedAdReady(const std::string& unit) const override;
  void ShowRewardedAd(const std::string& unit) override;
  RewardedNotifications& Rewarded() override { return rewarded_; }

  // --- the screens ---
  void Attach(AdPresenter* presenter) override;
  void Detach(AdPresenter* presenter) override;

  // The banner colour last set for `unit`, if any.
  std::optional<engine::Color> BannerBackground(const std::string& unit) const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
  engine::Event<AppState> app_state_;
  engine::Event<> sdk_initialized_;
  RewardedNotifications rewarded_;
  std::string sdk_key_;
  std::map<std::string, engine::Color> banner_colors_;
  std::map<std::string, std::shared_ptr<FullScreenAd>> rewarded_by_unit_;
};

// Hands `client` to a world as both networks and as the screens' display.
void ProvideAdNetworks(engine::Services& services, std::shared_ptr<AdNetworkClient> client);

}  // namespace ads
