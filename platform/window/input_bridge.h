#pragma once
// SDL's events into the world's Input: the mouse is pointer 0, each finger a
// pointer of its own, positions mapped from window pixels to the canvas;
// typed text to the focused field; arrow keys (and A/D when no field has the
// focus) as the steering keys; Escape, Backspace, Enter, Space as keys.

#include <map>

#include "platform/engine/world.h"
#include "platform/window/canvas.h"

namespace window {

class InputBridge {
 public:
  struct Result {
    bool quit = false;
    bool minimised = false;
    int back_presses = 0;  // Escape presses
    int steering = 0;      // -1 left, 1 right, 0 neither held
    bool focus_lost = false;
    bool focus_gained = false;
  };
  // Reads every pending SDL event.
  Result Poll(engine::World& world, const Letterbox& box);

 private:
  int FingerPointer(long long finger);
  std::map<long long, int> fingers_;  // SDL finger -> pointer id
  bool mouse_down_ = false;
  bool minimised_ = false;
  bool left_ = false, right_ = false;
};

}  // namespace window
