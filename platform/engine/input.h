#pragma once
// Input from the pointer and the keyboard. Events are queued (by the window,
// a test or a bot) and delivered at the start of the next frame: a pointer
// press goes to the topmost shown widget under it, typed text to the focused
// input field. Several pointers (fingers) may be down at once: each one's
// moves and release go to the widget it went down on.

#include <deque>
#include <map>
#include <string>
#include <variant>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine {

class World;
class InputField;

enum class Key { Backspace, Enter, Escape, Left, Right, Up, Down, Space, Other };

class Input {
 public:
  explicit Input(World& world) : world_(world) {}

  // Queues input (any thread that owns the world; delivered next frame).
  void PointerDown(Vec2 position, int pointer_id = 0);
  void PointerMove(Vec2 position, int pointer_id = 0);
  void PointerUp(Vec2 position, int pointer_id = 0);
  void TypeText(std::string utf8);
  void PressKey(Key key);
  void ReleaseKey(Key key);

  // Taps the centre of a widget's object: a press and a release.
  void Tap(Obj widget_object);
  // Taps an input field (focusing it) and types `utf8` into it.
  void TypeInto(Obj field_object, const std::string& utf8);

  // State read by components this frame.
  Vec2 PointerPosition() const { return pointer_; }  // of the last pointer event
  bool PointerHeld() const { return !presses_.empty(); }  // some pointer is down
  bool PointerWentDown() const { return went_down_; }  // this frame
  bool AnyKeyWentDown() const { return any_key_down_; }
  bool KeyHeld(Key key) const;
  Obj Focused() const { return focused_; }
  // The widget a press at `position` reaches now: the topmost shown one that
  // takes input there (empty when none).
  Obj WidgetAt(Vec2 position) const;

  // Delivers the queued events (called by the world at the start of a frame).
  void Deliver();

 private:
  struct PointerAction {
    enum Kind { Down, Move, Up } kind;
    Vec2 position;
    int pointer_id;
  };
  struct TextAction {
    std::string text;
  };
  struct KeyAction {
    Key key;
    bool down;
  };
  using Action = std::variant<PointerAction, TextAction, KeyAction>;

  void Dispatch(Obj target, PointerEvent& e, int which);

  World& world_;
  std::deque<Action> queue_;
  struct Press {
    Obj widget;  // the widget the pointer went down on (empty: none)
    Vec2 position;
  };
  Vec2 pointer_{};
  std::map<int, Press> presses_;  // by pointer id, while it is down
  bool went_down_ = false;
  bool any_key_down_ = false;
  unsigned keys_held_ = 0;
  Obj focused_;   // the focused input field
};

}  // namespace engine
