#pragma once
// The five ad formats and their names on the wire.

#include <optional>
#include <string>
#include <string_view>

namespace ads {

enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };

// "banner", "interstitial", "rewarded", "rewarded_interstitial", "app_open".
std::string_view FormatName(AdFormat format);
// The format of a wire name; absent for any other text.
std::optional<AdFormat> ParseFormat(std::string_view name);
// Rewarded and rewarded-interstitial ads pay a reward when watched to the end.
bool PaysReward(AdFormat format);

}  // namespace ads
