#pragma once
// A diamond spot: one spot in five shows its diamond; the others are left as
// plain water and cannot be collected.

#include <array>

#include "platform/engine/engine.h"

class IsThereADimound : public engine::Component {
 public:
  std::array<engine::Obj, 2> _objects;  // the diamond and its marker
  engine::Ref<engine::Volume> _col;     // the diamond's collider

  void OnFirstFrame() override;
};
