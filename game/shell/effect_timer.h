#pragma once
// A one-shot particle effect: its object is destroyed 3 s of game time after
// its first frame.

#include "platform/engine/engine.h"

class effect_timer : public engine::Component {
 public:
  // Takes the effect and starts the countdown to the destruction.
  void OnFirstFrame() override;

 private:
  engine::Routine DestroyLater();
  engine::Ref<engine::ParticleEffect> P_S;  // the effect on this object
};
