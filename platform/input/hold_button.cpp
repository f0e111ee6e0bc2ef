/*
 * Turns pointer events into press and release notifications, with held_ ensuring that a hold
 * reports its end once, whether by pointer-up or disabling.
 */
#include "platform/input/hold_button.h"

namespace input {

void HoldButton::OnPointerDown(engine::PointerEvent&) {
  if (!interactable || held_) return;
  held_ = true;
  on_press.Invoke();
}

void HoldButton::OnPointerUp(engine::PointerEvent&) { Release(); }

void HoldButton::OnDisable() { Release(); }

void HoldButton::Release() {
  if (!held_) return;
  held_ = false;
  on_release.Invoke();
}

}  // namespace input
