#pragma once
// Removes its object `times` seconds of game time after a single-player run
// started moving.

#include "platform/engine/engine.h"

class opritions;

class destroy_after : public engine::Component {
 public:
  int times = 0;                 // seconds from the run's start to the destruction
  engine::Ref<opritions> Op;     // the run manager; held for the scene

  // While a run is moving: starts the countdown to the destruction.
  void OnFrame() override;
  // Forgets the countdown when hiding the object ended it.
  void OnDisable() override;

 private:
  engine::Routine DestroyLater();
  // A destruction routine is waiting. The earliest one always wins, so a
  // routine started on a later frame of the run would change nothing.
  bool destruction_pending_ = false;
};
