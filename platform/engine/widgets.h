#pragma once
// The widget tree: interface elements are objects whose world x and y are
// their centre in screen pixels (origin top left, y down), with a Widget
// component giving their size. Labels, images, buttons and input fields sit
// beside it. Pointer and keyboard input reach them through the world's
// Input, the same path for a real pointer, a test and a bot.

#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/presentation.h"

namespace engine {

struct PointerEvent {
  Vec2 position{};       // where the pointer is, in screen pixels
  Vec2 press_position{};  // where it went down
  int pointer_id = 0;
  bool used = false;
};

// The rectangle of an interface element.
class Widget : public Component {
 public:
  float width = 100, height = 40;
  bool raycast_target = true;  // takes pointer input (and blocks what lies behind)
  Vec2 Center() const;
  bool Contains(Vec2 point) const;
};

// How a label's lines sit in its box: Natural centres left-to-right lines and
// puts right-to-left ones against the right edge, as a paragraph reads;
// Centered centres both (a button's caption).
enum class TextAlign { Natural, Centered };

class Label : public Component {
 public:
  std::string text;
  int font_size = 32;
  Color color{0, 0, 0, 1};
  TextAlign align = TextAlign::Natural;
};

class Image : public Component {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color{};
  float fill_amount = 1;  // the share of the image drawn, from its left edge (0 to 1)
};

class RawImage : public Component {
 public:
  std::shared_ptr<Texture> texture;
  Color color{};
};

// A button: a press and release on it (while interactable) invokes on_click.
class Button : public Component {
 public:
  bool interactable = true;
  Event<> on_click;
  void OnPointerDown(PointerEvent& e) override;
  void OnPointerUp(PointerEvent& e) override;
  bool IsPressed() const { return pressed_; }

 private:
  bool pressed_ = false;
};

enum class ContentType { Standard, Email, Password, Integer };

// A text field: a tap focuses it, typed text goes into the focused field.
class InputField : public Component {
 public:
  std::string text;
  std::string placeholder;  // shown, dimmed, while the field is empty and not focused (display text)
  int character_limit = 0;  // 0: no limit (counted in code points)
  ContentType content_type = ContentType::Standard;
  bool interactable = true;
  Event<const std::string&> on_value_changed;
  Event<const std::string&> on_end_edit;

  void OnPointerDown(PointerEvent& e) override;
  // Keyboard input while focused.
  void Type(const std::string& utf8);
  void Backspace();
  void Submit();
  // Sets the text as a script does: no change events.
  void SetTextWithoutNotify(std::string t) { text = std::move(t); }
};

}  // namespace engine
