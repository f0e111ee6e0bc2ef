#pragma once
// Keeps its object across scene loads and looks up the run manager each frame.

#include "platform/engine/engine.h"

class opritions;

class moving_coines : public engine::Component {
 public:
  engine::Ref<opritions> _op;
  int _fishcoines = 0;

  void OnFrame() override;
};
