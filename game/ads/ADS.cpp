/*
 * Configures and starts the second ad network on creation, then listens for its ready event;
 * without that service no network call is made.
 */
#include "game/ads/ADS.h"

#include "game/ads/ad_units.h"
#include "platform/ads/second_network.h"

void ADS::OnCreate() {
  // A unit that is already set is kept.
  if (bannerAdUnitId.empty()) bannerAdUnitId = ad_units::kBannerUnit;
  auto* network = GetWorld().GetServices().Get<ads::SecondAdNetwork>();
  if (!network) return;
  network->SetSdkKey(ad_units::kSdkKey);
  network->SetUserId(ad_units::kUserId);
  network->InitializeSdk();
}

void ADS::OnFirstFrame() {
  auto* network = GetWorld().GetServices().Get<ads::SecondAdNetwork>();
  if (!network) return;
  Keep(network->SdkInitialized().AddListener([this, network] {
    network->SetBannerBackgroundColor(bannerAdUnitId, {0, 0, 0, 1});
  }));
}
