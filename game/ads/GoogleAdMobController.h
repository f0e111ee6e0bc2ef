#pragma once
// The first ad network's controller: loads and shows interstitial and
// rewarded ads and reports readiness to the run manager. Until an ad network
// is connected, load requests only write a log line.

#include "platform/engine/component.h"

class GoogleAdMobController : public engine::Component {
 public:
  virtual void RequestAndLoadRewardedAd();
  virtual void RequestAndLoadInterstitialAd();
  int rewarded_requests = 0;
  int interstitial_requests = 0;
};
