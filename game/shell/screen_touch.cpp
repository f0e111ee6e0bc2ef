/*
 * Changes the event in place, touching only x and y.
 */
#include "game/shell/screen_touch.h"

void screen_touch::OnPointerDown(engine::PointerEvent& event) {
  const engine::Vec2 raw = GetWorld().GetInput().PointerPosition();
  event.position.x = raw.x;
  event.position.y = raw.y;
}
