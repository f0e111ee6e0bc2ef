/*
 * Copies one of two ad readiness flags to a button on every frame.
 */
#include "game/ads/CheckIfAdReady.h"


void CheckIfAdReady::OnFrame() {
  AdButton.Require<engine::Button>().interactable = Reworded ? Op->Ad_rewoarded_Ready : Op->Ad_interstitial_Ready;
}
