#pragma once
// Hides its object once, `time` seconds of game time after its first frame.

#include "platform/engine/engine.h"

class HideAfterTime : public engine::Component {
 public:
  float time = 0;  // seconds before the object hides

  // Starts the countdown to hiding (once per component).
  void OnFirstFrame() override;

 private:
  engine::Routine HideLater();
};
