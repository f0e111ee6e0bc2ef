/*
 * Maps formats to names through one table indexed by the enum's value. Parsing casts the matching
 * index back, so the table must keep the enum's order: index 2 is "rewarded" and Rewarded.
 */
#include "platform/ads/ad_format.h"

#include <array>

namespace ads {
namespace {
constexpr std::array<std::string_view, 5> kNames{"banner", "interstitial", "rewarded", "rewarded_interstitial",
                                                 "app_open"};
}

std::string_view FormatName(AdFormat format) { return kNames[static_cast<std::size_t>(format)]; }

std::optional<AdFormat> ParseFormat(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<AdFormat>(i);
  return std::nullopt;
}

bool PaysReward(AdFormat format) { return format == AdFormat::Rewarded || format == AdFormat::RewardedInterstitial; }

}  // namespace ads
