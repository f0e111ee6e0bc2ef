/*
 * Turns pointer events into a direction: a press fixes the base through BaseFor, drags recompute
 * the offset from it, and pointer-up or disabling resets the direction to zero.
 */
#include "platform/input/joystick.h"

#include <algorithm>

namespace input {

engine::Vec2 Joystick::ElementCenter() const {
  if (auto widget = Object().GetComponent<engine::Widget>()) return widget->Center();
  engine::Vec3 p = Object().Position();
  return {p.x, p.y};
}

void Joystick::OnPointerDown(engine::PointerEvent& event) {
  held_ = true;
  base_ = BaseFor(event.position);
  Follow(event.position);
}

void Joystick::OnDrag(engine::PointerEvent& event) {
  if (held_) Follow(event.position);
}

void Joystick::OnPointerUp(engine::PointerEvent&) { Release(); }

void Joystick::OnDisable() { Release(); }

void Joystick::Follow(engine::Vec2 pointer) {
  // The floor of 1 keeps a zero or negative handle_range from dividing by zero or mirroring the
  // direction.
  const float range = std::max(handle_range, 1.0f);
  // Screen y grows downward; the direction's y grows upward.
  engine::Vec2 d{(pointer.x - base_.x) / range, (base_.y - pointer.y) / range};
  float length = d.Length();
  // Shortens without turning: (3, 4) has length 5 and becomes (0.6, 0.8).
  if (length > 1) d = d * (1 / length);
  if (length < dead_zone) d = {};
  direction_ = {std::clamp(d.x, -1.0f, 1.0f), std::clamp(d.y, -1.0f, 1.0f)};
}

void Joystick::Release() {
  held_ = false;
  direction_ = {};
}

}  // namespace input
