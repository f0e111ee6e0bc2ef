/*
 * Everything follows from Scale, the smaller of the two axis ratios, and Offset, which halves the
 * leftover space.
 */
#include "platform/window/canvas.h"

#include <algorithm>

namespace window {

float Letterbox::Scale() const {
  if (canvas_width <= 0 || canvas_height <= 0 || window_width <= 0 || window_height <= 0) return 0;
  return std::min(window_width / canvas_width, window_height / canvas_height);
}

engine::Vec2 Letterbox::Offset() const {
  float s = Scale();
  // In a 1000 x 960 window the default canvas has scale 0.5 and a left bar of (1000 - 540) / 2 =
  // 230.
  return {(window_width - canvas_width * s) * 0.5f, (window_height - canvas_height * s) * 0.5f};
}

engine::Vec2 Letterbox::ToCanvas(engine::Vec2 p) const {
  float s = Scale();
  if (s <= 0) return {};
  engine::Vec2 o = Offset();
  return {(p.x - o.x) / s, (p.y - o.y) / s};
}

engine::Vec2 Letterbox::ToWindow(engine::Vec2 p) const {
  float s = Scale();
  engine::Vec2 o = Offset();
  return {o.x + p.x * s, o.y + p.y * s};
}

bool Letterbox::OnCanvas(engine::Vec2 p) const {
  engine::Vec2 c = ToCanvas(p);
  // Without a scale, no point counts as on the canvas.
  return Scale() > 0 && c.x >= 0 && c.y >= 0 && c.x <= canvas_width && c.y <= canvas_height;
}

}  // namespace window
