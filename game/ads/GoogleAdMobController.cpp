#include "game/ads/GoogleAdMobController.h"

#include "platform/engine/log.h"

void GoogleAdMobController::RequestAndLoadRewardedAd() {
  ++rewarded_requests;
  GetLog().Info("Requesting Rewarded ad.");
}

void GoogleAdMobController::RequestAndLoadInterstitialAd() {
  ++interstitial_requests;
  GetLog().Info("Requesting Interstitial ad.");
}
