/*
 * Decides once, on the first frame, whether this spot holds a diamond.
 */
#include "game/run/IsThereADimound.h"

namespace {
constexpr int kChancePercent = 20;
}

void IsThereADimound::OnFirstFrame() {
  const bool diamond = GetRandom().Range(0, 100) < kChancePercent;
  for (const engine::Obj& o : _objects) o.SetShown(diamond);
  _col->SetEnabled(diamond);
  // Without the diamond tag, Hit_Trigger no longer treats a contact as a pickup.
  if (!diamond) Object().SetTag("Water");
}
