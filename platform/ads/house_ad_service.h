#pragma once
// An ad service that needs no server: every request is filled with one
// built-in house card of a few seconds, and reports are dropped. For a game
// told to act as if ads were at hand (and for tests of the game's ad
// handling without a server). Completes at once, on the calling thread.

#include "platform/ads/ad_service.h"

namespace ads {

class HouseAdService final : public AdService {
 public:
  explicit HouseAdService(double duration_seconds = 5) : duration_seconds_(duration_seconds) {}

  tasks::Task<AdFill> Request(const AdRequest& request) override;
  tasks::Task<tasks::Unit> Report(const AdEventReport& report) override;
  tasks::Task<std::string> Creative(const std::string& id) override;

 private:
  double duration_seconds_;
  int served_ = 0;
};

}  // namespace ads
