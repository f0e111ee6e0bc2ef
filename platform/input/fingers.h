#pragma once
// Headless input sources: a thumb that holds an on-screen control through the
// world's pointer path, exactly as a finger on the screen would. Tests and
// bots steer with these instead of writing the game's fields.
//
// Call Steer at most once per frame, before the frame is stepped: the pointer
// events it queues are delivered at the start of the next frame.

#include <memory>

#include "platform/engine/engine.h"
#include "platform/input/hold_button.h"
#include "platform/input/joystick.h"

namespace input {

class Steering {
 public:
  virtual ~Steering() = default;
  // Holds the control at `x`: -1 full left, 0 straight, 1 full right.
  virtual void Steer(float x) = 0;
  // Lifts the thumb off the screen.
  virtual void Lift() = 0;
};

// Holds a joystick (either kind) at a sideways deflection.
class JoystickThumb : public Steering {
 public:
  JoystickThumb(engine::World& world, engine::Obj joystick_object, int pointer_id = 0);
  void Steer(float x) override;
  void Lift() override;

 private:
  engine::World& world_;
  engine::Obj object_;
  int pointer_id_;
  bool down_ = false;
  float last_x_ = 0;
  engine::Vec2 at_{};
};

// Holds one of two direction buttons: right for x > threshold, left for
// x < -threshold, none in between.
class ButtonThumb : public Steering {
 public:
  ButtonThumb(engine::World& world, engine::Obj right_button, engine::Obj left_button, float threshold = 0.25f,
              int pointer_id = 0);
  void Steer(float x) override;
  void Lift() override;

 private:
  engine::Obj ButtonFor(int direction) const;
  void Press(int direction);

  engine::World& world_;
  engine::Obj right_, left_;
  float threshold_;
  int pointer_id_;
  int held_ = 0;  // -1 left, 0 none, 1 right
};

}  // namespace input
