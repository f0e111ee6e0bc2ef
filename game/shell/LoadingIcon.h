#pragma once
// The spinning loading icon: turns about its z axis at 120 degrees per second.

#include "platform/engine/engine.h"

class LoadingIcon : public engine::Component {
 public:
  void OnFrame() override;
};
