#pragma once
// On an interface element: a press carries the device's raw pointer position
// to the handlers after this one.

#include "platform/engine/engine.h"

class screen_touch : public engine::Component {
 public:
  // Overwrites the press position with the device's current pointer position.
  void OnPointerDown(engine::PointerEvent& event) override;
};
