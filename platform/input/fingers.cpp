/*
 * Steers on-screen controls by queueing pointer events on the world's input instead of calling the
 * controls. Steer compares the wanted position with what the control reports through Held() and
 * sends events when the two differ. Held() follows only after the queued events are delivered, so
 * a second call before that could queue the press again.
 */
#include "platform/input/fingers.h"

#include <algorithm>

namespace input {

namespace {
engine::Vec2 CenterOf(engine::Obj object) {
  if (auto widget = object.GetComponent<engine::Widget>()) return widget->Center();
  engine::Vec3 p = object.Position();
  return {p.x, p.y};
}
}  // namespace

JoystickThumb::JoystickThumb(engine::World& world, engine::Obj joystick_object, int pointer_id)
    : world_(world), object_(joystick_object), pointer_id_(pointer_id) {}

void JoystickThumb::Steer(float x) {
  x = std::clamp(x, -1.0f, 1.0f);
  if (!object_ || !object_.IsShownInHierarchy()) {
    Lift();
    return;
  }
  auto joystick = object_.GetComponent<Joystick>();
  if (!joystick) return;
  bool pressed_now = false;
  if (!joystick->Held()) {
    // Not held (yet, or any more): put the thumb down at the control's centre.
    if (down_) world_.GetInput().PointerUp(at_, pointer_id_);
    at_ = CenterOf(object_);
    world_.GetInput().PointerDown(at_, pointer_id_);
    down_ = true;
    pressed_now = true;
  }
  // A fresh press at the centre leaves the direction at zero, so the move is sent even when x
  // equals last_x_.
  if (pressed_now || x != last_x_) {
    engine::Vec2 base = CenterOf(object_);
    // With handle_range 120 and x 0.5 the pointer goes 60 pixels right of the centre, which the
    // joystick reads back as 0.5.
    at_ = {base.x + x * joystick->handle_range, base.y};
    world_.GetInput().PointerMove(at_, pointer_id_);
    last_x_ = x;
  }
}

void JoystickThumb::Lift() {
  if (!down_) return;
  world_.GetInput().PointerUp(at_, pointer_id_);
  down_ = false;
}

ButtonThumb::ButtonThumb(engine::World& world, engine::Obj right_button, engine::Obj left_button, float threshold,
                         int pointer_id)
    : world_(world), right_(right_button), left_(left_button), threshold_(threshold), pointer_id_(pointer_id) {}

engine::Obj ButtonThumb::ButtonFor(int direction) const { return direction > 0 ? right_ : left_; }

void ButtonThumb::Steer(float x) {
  // At the default threshold of 0.25, x = 0.3 wants right, while exactly 0.25 wants neither.
  int want = x > threshold_ ? 1 : x < -threshold_ ? -1 : 0;
  if (want != 0) {
    engine::Obj button = ButtonFor(want);
    if (!button || !button.IsShownInHierarchy()) {
      Lift();
      return;
    }
    auto hold = button.GetComponent<HoldButton>();
    bool lost = held_ == want && hold && !hold->Held();  // the button was hidden or released meanwhile
    if (want == held_ && !lost) return;
    // Both buttons share one pointer id, so the old press ends before the new one begins.
    Lift();
    Press(want);
    return;
  }
  Lift();
}

void ButtonThumb::Press(int direction) {
  world_.GetInput().PointerDown(CenterOf(ButtonFor(direction)), pointer_id_);
  held_ = direction;
}

void ButtonThumb::Lift() {
  if (held_ == 0) return;
  engine::Obj button = ButtonFor(held_);
  engine::Vec2 at = button ? CenterOf(button) : engine::Vec2{};
  world_.GetInput().PointerUp(at, pointer_id_);
  held_ = 0;
}

}  // namespace input
