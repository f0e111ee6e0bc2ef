#pragma once
// Starts the second ad network: SDK key and user identifier on creation, then
// initialise; once the SDK reports it is ready, the banner's background
// colour is set to opaque black (the game shows no banner of this network).

#include <string>

#include "platform/engine/engine.h"

class ADS : public engine::Component {
 public:
  std::string bannerAdUnitId;  // settings

  void OnCreate() override;
  void OnFirstFrame() override;
};
