#pragma once
// On-screen joysticks. A joystick is an interface element that turns a
// pointer drag into a direction vector with both components in [-1, 1]
// (x to the right, y up the screen). The dynamic kind puts its base where the
// pointer went down inside its zone; the fixed kind keeps its base at the
// centre of its element. Releasing the pointer returns the direction to zero.

#include "platform/engine/engine.h"

namespace input {

class Joystick : public engine::Component {
 public:
  float handle_range = 120;  // pixels from the base to a full deflection
  float dead_zone = 0.05f;   // deflections shorter than this read as zero

  // The current direction; zero while the pointer is not held on it.
  engine::Vec2 Direction() const { return direction_; }
  // True while a pointer that went down on the joystick is held.
  bool Held() const { return held_; }
  // Where the base of the handle sits now, in screen pixels.
  engine::Vec2 Base() const { return base_; }

  void OnPointerDown(engine::PointerEvent& event) override;
  void OnDrag(engine::PointerEvent& event) override;
  void OnPointerUp(engine::PointerEvent& event) override;
  void OnDisable() override;

 protected:
  // The base for a press at `press` (screen pixels).
  virtual engine::Vec2 BaseFor(engine::Vec2 press) const = 0;
  // The centre of the joystick's element.
  engine::Vec2 ElementCenter() const;

 private:
  void Follow(engine::Vec2 pointer);
  void Release();

  engine::Vec2 direction_{};
  engine::Vec2 base_{};
  bool held_ = false;
};

// The base appears where the pointer goes down.
class DynamicJoystick : public Joystick {
 protected:
  engine::Vec2 BaseFor(engine::Vec2 press) const override { return press; }
};

// The base stays at the centre of the element.
class FixedJoystick : public Joystick {
 protected:
  engine::Vec2 BaseFor(engine::Vec2) const override { return ElementCenter(); }
};

}  // namespace input
