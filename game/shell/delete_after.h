#pragma once
// Destroys its object `Delete_After_` seconds of game time after its first frame.

#include "platform/engine/engine.h"

class delete_after : public engine::Component {
 public:
  float Delete_After_ = 0;  // seconds before the object is destroyed

  // Starts the countdown to the destruction.
  void OnFirstFrame() override;

 private:
  engine::Routine DestroyLater();
};
