#pragma once
// Keeps its object across scene loads.

#include "platform/engine/engine.h"

class dont_destroy : public engine::Component {
 public:
  // Marks the object to survive the next scene load.
  void OnFrame() override;
};
