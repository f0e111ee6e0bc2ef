#pragma once
// A button that reports being pressed and being released (a direction
// button held under a thumb), not only clicks.

#include "platform/engine/engine.h"

namespace input {

class HoldButton : public engine::Component {
 public:
  bool interactable = true;
  engine::Event<> on_press;    // the pointer went down on the button
  engine::Event<> on_release;  // that pointer came up (anywhere), or the button stopped running

  bool Held() const { return held_; }

  void OnPointerDown(engine::PointerEvent& event) override;
  void OnPointerUp(engine::PointerEvent& event) override;
  void OnDisable() override;

 private:
  void Release();
  bool held_ = false;
};

}  // namespace input
