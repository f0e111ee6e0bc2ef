#pragma once
// A harpoon spot: four spots in five carry a harpoon pickup.

#include "platform/engine/engine.h"

class harp_propelty : public engine::Component {
 public:
  engine::Template Harpcoine;  // the harpoon pickup

  void OnFirstFrame() override;

 private:
  float _random = 0;
};
