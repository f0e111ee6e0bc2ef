#pragma once
// What the ad controllers reach outside the ads, each kept by one component
// of another folder that derives from it: the run manager's two readiness
// flags (opritions), the boat's revive (CharacterScript), the profile
// controller's rewards (Database), and, the other way round, the second
// network's rewarded ads as the gift cards reach them (Rewarded).

#include "game/shell/ProfileKeeper.h"
#include "platform/engine/engine.h"

// The run manager's flags that follow the ads.
class AdReadiness : public engine::Component {
 public:
  bool Ad_rewoarded_Ready = false;     // a rewarded ad is loaded and can be shown
  bool Ad_interstitial_Ready = false;  // an interstitial ad is loaded
};

// The boat of the run, as a rewarded ad's reward revives it.
class RevivableBoat : public engine::Component {
 public:
  bool Continue = false;  // a revive has been earned
  // The rewarded ad's reward: a revive has been earned.
  virtual void AdShow() = 0;
  // Revives the run when a revive has been earned.
  virtual void continue_game() = 0;
};

// The profile controller, as a rewarded ad's reward reaches it.
class AdRewardProfile : public ProfileKeeper {
 public:
  // The fish / diamond reward into the named working copy, written back.
  virtual void AddFish() = 0;
  virtual void AddDimounds() = 0;
  // Grants the gift card last read, if any.
  virtual void CountnueToGiftGiver() = 0;
};

// The second network's rewarded ads: a gift card is granted by the reward of
// an ad shown with kind 4.
class RewardedAds : public engine::Component {
 public:
  bool Loaded = false;  // an ad is loaded and has not been shown yet
  // Shows the loaded ad for reward kind `_put`; nothing when none is loaded.
  virtual void ShowRewarded(int _put) = 0;
};
