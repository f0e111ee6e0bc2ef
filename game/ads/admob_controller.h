#pragma once
// Asks the first network's controller for a rewarded ad on its first frame.

#include "platform/engine/engine.h"

class GoogleAdMobController;

class admob_controller : public engine::Component {
 public:
  engine::Ref<GoogleAdMobController> GoogleAdmob;

  void OnFirstFrame() override;
  // Bound in the scene; does nothing.
  void ShowRewardedAd() {}
};
