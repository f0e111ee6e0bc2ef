#pragma once
// The second ad network's rewarded ads: keeps one ad loaded, shows it for the
// kind of reward a button names, and grants that reward when the network
// reports it earned: 1 fish, 2 diamonds, 3 a revive of the run, 4 the gift
// card last read. Sets and clears the run manager's rewarded-ad flag, which
// the first network shares.

#include <string>

#include "game/ads/ad_links.h"
#include "game/ads/ad_units.h"
#include "platform/ads/second_network.h"
#include "platform/engine/engine.h"

class Rewarded : public RewardedAds {
 public:
  engine::Ref<AdReadiness> OP;        // the run manager
  engine::Ref<AdRewardProfile> db;    // the profile controller
  engine::Ref<RevivableBoat> Ch_cs;   // the boat of the run
  double retry_seconds = 2.5;  // wait in game time before loading again after a failed load

  void OnFirstFrame() override;

  void ShowRewarded(int _put) override;
  void LoadRewardedAd();

  // The kind of reward of the ad being shown (0: none), for the interface and tests.
  int AdType() const { return Ad_Type; }

 private:
  ads::SecondAdNetwork* Network() const;
  bool Mine(const std::string& unit) const { return unit == adUnitId; }
  void SetReady(bool ready);
  void Grant(int kind);

  std::string adUnitId = ad_units::kRewardedUnit;  // settings
  int retryAttempt = 0;   // failed loads since the last load
  int Ad_Type = 0;
};
