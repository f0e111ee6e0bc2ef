#pragma once
// The interface is laid out on a fixed reference canvas (the portrait screen
// the game's widgets are placed on) and shown scaled into the window,
// letterboxed: the canvas keeps its shape, centred, with bars on the sides
// that are too long. The same mapping turns a tap back into canvas pixels.

#include "platform/engine/math.h"

namespace window {

struct Letterbox {
  float canvas_width = 1080, canvas_height = 1920;  // reference pixels
  int window_width = 540, window_height = 960;      // drawable pixels

  // Window pixels per canvas pixel.
  float Scale() const;
  // Where the canvas starts in the window (left and top bars), in window pixels.
  engine::Vec2 Offset() const;
  // A point in window pixels (origin top left) as canvas pixels.
  engine::Vec2 ToCanvas(engine::Vec2 window_point) const;
  // A point in canvas pixels as window pixels.
  engine::Vec2 ToWindow(engine::Vec2 canvas_point) const;
  // True when the window point lies on the canvas (not on a bar).
  bool OnCanvas(engine::Vec2 window_point) const;
};

}  // namespace window
