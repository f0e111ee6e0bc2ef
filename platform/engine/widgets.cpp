/*
 * Does the hit test of rectangular widgets, the press-and-release logic of a button and the
 * editing of a field's UTF-8 text. Button asks the Widget on its own object whether a release
 * still lies inside, and edits reach listeners through the field's events.
 */
#include "platform/engine/widgets.h"

#include "platform/engine/world.h"

namespace engine {

Vec2 Widget::Center() const {
  Vec3 p = Object().Position();
  return {p.x, p.y};
}

bool Widget::Contains(Vec2 point) const {
  const World::Pose pose = GetWorld().WorldPose(Object().Id());
  const Vec2 c{pose.position.x, pose.position.y};
  const Vec3 s = pose.scale;
  // Edges count as inside and rotation is ignored: width 100 at scale 2, centred on x 300, covers
  // 200 to 400.
  float hw = width * s.x * 0.5f, hh = height * s.y * 0.5f;
  return point.x >= c.x - hw && point.x <= c.x + hw && point.y >= c.y - hh && point.y <= c.y + hh;
}

void Button::OnPointerDown(PointerEvent&) { pressed_ = interactable; }

void Button::OnPointerUp(PointerEvent& e) {
  bool was_pressed = pressed_;
  pressed_ = false;
  if (!was_pressed || !interactable) return;
  auto widget = Object().GetComponent<Widget>();
  if (widget && !widget->Contains(e.position)) return;  // released elsewhere
  on_click.Invoke();
}

void InputField::OnPointerDown(PointerEvent&) {}

namespace {
// Number of code points in UTF-8 text.
std::size_t CodePoints(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

void InputField::Type(const std::string& utf8) {
  if (!interactable) return;
  std::string next = text;
  // Append whole code points while the limit allows.
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t len = 1;
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    // With limit 5 and text "abcd", typing "éf" adds é and drops f.
    if (character_limit > 0 && CodePoints(next) >= static_cast<std::size_t>(character_limit)) break;
    next.append(utf8, i, len);
    i += len;
  }
  if (next == text) return;
  text = next;
  on_value_changed.Invoke(text);
}

void InputField::Backspace() {
  if (!interactable || text.empty()) return;
  // Steps back over continuation bytes to the lead byte: "aé" has 3 bytes, i goes from 2 to 1, and
  // "a" is left.
  std::size_t i = text.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  text.erase(i);
  on_value_changed.Invoke(text);
}

void InputField::Submit() { on_end_edit.Invoke(text); }

}  // namespace engine
