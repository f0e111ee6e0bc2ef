#pragma once
// Keeps an ad button interactable exactly while an ad of its kind is ready:
// a rewarded ad (Reworded) or an interstitial.

#include "game/ads/ad_links.h"
#include "platform/engine/engine.h"


class CheckIfAdReady : public engine::Component {
 public:
  bool Reworded = false;
  engine::Ref<AdReadiness> Op;  // the run manager
  engine::Obj AdButton;

  void OnFrame() override;
};
