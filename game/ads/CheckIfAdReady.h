#pragma once
// Keeps an ad button interactable exactly while an ad of its kind is ready:
// a rewarded ad (Reworded) or an interstitial.

#include "platform/engine/engine.h"

class opritions;

class CheckIfAdReady : public engine::Component {
 public:
  bool Reworded = false;
  engine::Ref<opritions> Op;
  engine::Obj AdButton;

  void OnFrame() override;
};
