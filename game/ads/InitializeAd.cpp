/*
 * Initializes the first network, or does nothing when no such service is registered.
 */
#include "game/ads/InitializeAd.h"

void InitializeAd::OnFirstFrame() {
  if (auto* network = GetWorld().GetServices().Get<ads::FirstAdNetwork>()) network->Initialize({});
}
