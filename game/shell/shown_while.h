#pragma once
// Shows `target` while a parameter of `animator` says so (a window's bool
// "Set", a cover's "Run"): what an animation would slide on and off screen.

#include <functional>

#include "platform/engine/engine.h"

class shown_while : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  engine::Obj target;
  std::function<bool(const engine::Animator&)> shown;  // true when the target shows

  void OnLateFrame() override {
    if (animator && target && shown) target.SetShown(shown(*animator));
  }
};
