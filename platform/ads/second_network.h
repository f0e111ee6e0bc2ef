#pragma once
// The second ad network as the game calls and hears it: SDK key and user id,
// initialise, the SDK-initialised notification, banner colour, and rewarded
// ads by ad unit with their eight notifications. Notifications are delivered
// on the main thread; listeners added for a component end with it.

#include <string>

#include "platform/engine/event.h"
#include "platform/engine/math.h"

namespace ads {

struct AdInfo {
  std::string unit;
  std::string creative;
  double revenue = 0;
};

// The code of a load that failed because the service had no ad to give.
inline constexpr int kNoFillCode = 204;

struct AdError {
  int code = 0;  // kNoFillCode for a no-fill, -1 for other failures
  std::string message;
};

struct NetworkReward {
  std::string label;
  int amount = 0;
};

struct RewardedNotifications {
  engine::Event<const std::string&, const AdInfo&> loaded;
  engine::Event<const std::string&, const AdError&> load_failed;
  engine::Event<const std::string&, const AdInfo&> displayed;
  engine::Event<const std::string&, const AdError&, const AdInfo&> display_failed;
  engine::Event<const std::string&, const AdInfo&> clicked;
  engine::Event<const std::string&, const AdInfo&> hidden;
  engine::Event<const std::string&, const AdInfo&> revenue_paid;
  engine::Event<const std::string&, const NetworkReward&, const AdInfo&> reward_received;
};

class SecondAdNetwork {
 public:
  virtual ~SecondAdNetwork() = default;
  virtual void SetSdkKey(const std::string& key) = 0;
  virtual void SetUserId(const std::string& user) = 0;
  // Starts the SDK; SdkInitialized follows.
  virtual void InitializeSdk() = 0;
  virtual engine::Event<>& SdkInitialized() = 0;
  virtual void SetBannerBackgroundColor(const std::string& unit, engine::Color color) = 0;
  // Loads one rewarded ad for `unit` (replacing one not yet shown).
  virtual void LoadRewardedAd(const std::string& unit) = 0;
  virtual bool IsRewardedAdReady(const std::string& unit) const = 0;
  // Shows the loaded ad of `unit`; display_failed when there is none.
  virtual void ShowRewardedAd(const std::string& unit) = 0;
  virtual RewardedNotifications& Rewarded() = 0;
};

}  // namespace ads
