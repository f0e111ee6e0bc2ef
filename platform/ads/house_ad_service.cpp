/*
 * Answers ad requests in memory with tasks that are already complete, so a load has nothing to
 * wait for. The card's id links the fill from Request to the bytes that Creative returns.
 */
#include "platform/ads/house_ad_service.h"

#include "platform/ads/ad_format.h"

namespace ads {
namespace {
constexpr const char* kCardId = "house-card";
constexpr const char* kCard =
    R"({"frame_seconds":1,"frames":[{"background":[20,70,130],"title":"Vorkan","text":"Down the river, faster and faster"},)"
    R"({"background":[200,120,30],"title":"Vorkan","text":"Collect fish and diamonds"}]})";
}  // namespace

tasks::Task<AdFill> HouseAdService::Request(const AdRequest& request) {
  AdFill fill;
  fill.filled = true;
  fill.ad_id = "house-" + std::to_string(++served_);
  fill.creative = kCardId;
  fill.kind = "animated";
  // A banner strip has no countdown, so its duration is 0.
  fill.duration_seconds = request.format == FormatName(AdFormat::Banner) ? 0 : duration_seconds_;
  auto format = ParseFormat(request.format);
  // A format name that does not parse still gets a fill, just without the 10 coins.
  if (format && PaysReward(*format)) {
    fill.reward_type = "coins";
    fill.reward_amount = 10;
  }
  return tasks::Task<AdFill>::FromResult(fill);
}

tasks::Task<tasks::Unit> HouseAdService::Report(const AdEventReport&) {
  return tasks::Task<tasks::Unit>::FromResult({});
}

tasks::Task<std::string> HouseAdService::Creative(const std::string& id) {
  if (id != kCardId) return tasks::Task<std::string>::FromError("No such creative.");
  return tasks::Task<std::string>::FromResult(kCard);
}

}  // namespace ads
