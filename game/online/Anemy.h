#pragma once
// The opponent's racer of the online race (on the other device). The run's
// trigger dispatch only plays its fish sound.

#include "platform/engine/engine.h"

class Anemy : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> FishSound;  // played when the opponent's boat takes a fish

  // Plays the fish sound.
  virtual void FishTake();
};
