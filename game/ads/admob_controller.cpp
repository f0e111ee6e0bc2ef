/*
 * Requests a rewarded ad through GoogleAdmob, which must be set by then.
 */
#include "game/ads/admob_controller.h"

#include "game/ads/GoogleAdMobController.h"

void admob_controller::OnFirstFrame() { GoogleAdmob->RequestAndLoadRewardedAd(); }
