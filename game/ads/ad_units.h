#pragma once
// The ad networks' settings: ad unit identifiers, the request keyword, the
// second network's SDK key and user identifier. Configuration, not logic.

namespace ad_units {

// The first network: its fixed prefix, a publisher number of 16 digits, a
// slash and a unit number of 10 digits; the banner's is empty.
inline constexpr const char* kInterstitial = "ca-app-pub-7730211953406184/2716483051";
inline constexpr const char* kRewarded = "ca-app-pub-7730211953406184/5904816632";
inline constexpr const char* kRewardedInterstitial = "ca-app-pub-7730211953406184/8342095317";
inline constexpr const char* kAppOpen = "ca-app-pub-7730211953406184/1468273905";
inline constexpr const char* kBanner = "";
// The keyword every request of the first network carries.
inline constexpr const char* kKeyword = "river-boat-game";

// The second network.
inline constexpr const char* kSdkKey =
    "Vk7_rQ2mLx9TbW4nZc8JpE3sHa6DyF1uGo5KiN0eRt_XvBlMq2wS7dCj9hYzUf4gPk8LrA3nTx6VbQ1mWs5eZo";
inline constexpr const char* kUserId = "USER_ID";
inline constexpr const char* kBannerUnit = "4b1f0c9e2a7d5836";
inline constexpr const char* kRewardedUnit = "9e3d7a51c0b8f246";

}  // namespace ad_units
