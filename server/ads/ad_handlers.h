#pragma once
// The ad service: fills ad requests with house creatives, counts the events
// the game reports and serves the creatives.
//
//   POST /ads/request  {"format","unit","keywords":[...],"user"}
//        -> {"fill":true,"ad":{"id","creative","kind","duration_seconds","reward":{"type","amount"},"show_error"}}
//        |  {"fill":false,"reason":...}
//   POST /ads/event    {"ad","format","unit","event":"impression|click|close|reward","amount"} -> {}
//   GET  /ads/creative/<id>   the creative's bytes (image/png or a JSON card)
//   GET  /ads/stats    the counts per unit and format (admin key only)
//
// Requests and events come from games whether a player is signed in or not,
// as an ad network's do; the stats need the admin key. An event counts only
// for an ad the service served (its id, which only the requester was given,
// with the unit and format it was served for), each kind once per ad, and a
// reward only after the ad's impression and with the ad's own amount; any
// other event is refused with a 4xx and counts nothing.

#include <mutex>
#include <random>
#include <string>
#include <string_view>

#include "server/ads/ad_catalog.h"
#include "server/ads/ad_counts.h"
#include "server/ads/reply_delay.h"
#include "server/ads/served_ads.h"

namespace vorkan::server {

class Router;
class Authenticator;

struct AdServiceSettings {
  double fill = 1.0;          // share of requests that get an ad
  unsigned latency_ms = 0;    // delay before every request is answered
  double fail_show = 0.0;     // share of fills that will fail to show
  std::string creatives_dir;  // folder of catalog.json and the house creatives
};

// True for the five formats: banner, interstitial, rewarded, rewarded_interstitial, app_open.
bool is_ad_format(std::string_view format);

class AdService {
 public:
  AdService(AdServiceSettings settings, AdCatalog catalog);

  const AdServiceSettings& settings() const { return settings_; }
  const AdCatalog& catalog() const { return catalog_; }
  AdCounts& counts() { return counts_; }
  ReplyDelay& delay() { return delay_; }
  ServedAds& served() { return served_; }
  // A draw in [0, 1).
  double draw();

 private:
  AdServiceSettings settings_;
  AdCatalog catalog_;
  AdCounts counts_;
  ReplyDelay delay_;
  ServedAds served_;
  std::mutex random_mutex_;
  std::mt19937_64 random_;
};

void add_ad_routes(Router& router, AdService& ads, const Authenticator& authenticator);

}  // namespace vorkan::server
