#pragma once
// Starts the first ad network once more on its first frame and does nothing
// else: its interstitial is never created, so it loads and shows nothing.

#include <memory>

#include "platform/ads/first_network.h"
#include "platform/engine/engine.h"

class InitializeAd : public engine::Component {
 public:
  std::shared_ptr<ads::FullScreenAd> interstitial;  // never created

  void OnFirstFrame() override;
};
