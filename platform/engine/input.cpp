/*
 * Turns queued pointer, text and key actions into calls on scene components, one batch per
 * Deliver(). The input calls only append to the queue, and Deliver() replays it in order, so a
 * press moves the focus before the text queued behind it arrives. A press looks up the topmost
 * widget and stores it under the pointer id; later moves and the release use that stored widget,
 * wherever the pointer is by then.
 */
#include "platform/engine/input.h"

#include "platform/engine/widgets.h"
#include "platform/engine/world.h"

namespace engine {

void Input::PointerDown(Vec2 position, int pointer_id) { queue_.push_back(PointerAction{PointerAction::Down, position, pointer_id}); }
void Input::PointerMove(Vec2 position, int pointer_id) { queue_.push_back(PointerAction{PointerAction::Move, position, pointer_id}); }
void Input::PointerUp(Vec2 position, int pointer_id) { queue_.push_back(PointerAction{PointerAction::Up, position, pointer_id}); }
void Input::TypeText(std::string utf8) { queue_.push_back(TextAction{std::move(utf8)}); }
void Input::PressKey(Key key) { queue_.push_back(KeyAction{key, true}); }
void Input::ReleaseKey(Key key) { queue_.push_back(KeyAction{key, false}); }

// The tap travels as a position, so whichever widget is topmost at that point on delivery receives
// it.
void Input::Tap(Obj widget_object) {
  auto& widget = widget_object.Require<Widget>();
  Vec2 c = widget.Center();
  PointerDown(c);
  PointerUp(c);
}

void Input::TypeInto(Obj field_object, const std::string& utf8) {
  Tap(field_object);
  TypeText(utf8);
}

bool Input::KeyHeld(Key key) const { return (keys_held_ >> static_cast<unsigned>(key)) & 1u; }

Obj Input::WidgetAt(Vec2 position) const {
  // The topmost widget among those that take input: the last brought to the
  // front, else the one made last.
  Obj best;
  std::pair<std::uint64_t, std::uint64_t> best_order{};
  for (const Ref<Widget>& w : world_.FindComponents<Widget>()) {
    Widget* p = w.Get();
    if (!p || !p->raycast_target || !p->Contains(position)) continue;
    Obj o = p->Object();
    auto order = world_.StackingOrder(o.Id());
    // Pairs compare by first member, then second. The test on `best` lets the first hit win
    // whatever its order.
    if (!best || order > best_order) {
      best = o;
      best_order = order;
    }
  }
  return best;
}

void Input::Dispatch(Obj target, PointerEvent& e, int which) {
  if (!target) return;
  for (Component* c : target.Components()) {
    // Checked just before each call, so a component that an earlier handler disabled is skipped.
    if (!c->IsRunning()) continue;
    world_.SafeCall(c, which == 0 ? "OnPointerDown" : which == 1 ? "OnPointerUp" : "OnDrag", [&] {
      if (which == 0) c->OnPointerDown(e);
      else if (which == 1) c->OnPointerUp(e);
      else c->OnDrag(e);
    });
  }
}

void Input::Deliver() {
  // Both flags last until the next Deliver(). After a press and release in one batch, went_down_
  // is true although the pointer is no longer held.
  went_down_ = false;
  any_key_down_ = false;
  // Deliver what was queued before this frame; input queued by handlers waits.
  std::size_t n = queue_.size();
  for (std::size_t i = 0; i < n && !queue_.empty(); ++i) {
    Action action = std::move(queue_.front());
    queue_.pop_front();
    if (auto* p = std::get_if<PointerAction>(&action)) {
      pointer_ = p->position;
      auto press = presses_.find(p->pointer_id);
      if (p->kind == PointerAction::Down) {
        went_down_ = true;
        Obj target = WidgetAt(p->position);
        // Stored even when nothing was hit, so PointerHeld() also counts presses on empty space.
        presses_[p->pointer_id] = Press{target, p->position};
        PointerEvent e{p->position, p->position, p->pointer_id, false};
        // A tap on an input field focuses it; a tap elsewhere drops the focus.
        focused_ = (target && target.GetComponent<InputField>()) ? target : Obj();
        Dispatch(target, e, 0);
      } else if (press == presses_.end()) {
        // A move or release of a pointer that is not down reaches nothing.
      } else if (p->kind == PointerAction::Move) {
        PointerEvent e{p->position, press->second.position, p->pointer_id, false};
        if (press->second.widget) Dispatch(press->second.widget, e, 2);
      } else {
        PointerEvent e{p->position, press->second.position, p->pointer_id, false};
        Obj target = press->second.widget;
        // The target is copied first because erasing destroys the Press. Erasing before Dispatch
        // means handlers already see this pointer as up.
        presses_.erase(press);
        Dispatch(target, e, 1);
      }
    } else if (auto* t = std::get_if<TextAction>(&action)) {
      any_key_down_ = true;
      if (focused_)
        if (auto field = focused_.GetComponent<InputField>()) world_.SafeCall(field.Get(), "Type", [&] { field->Type(t->text); });
    } else if (auto* k = std::get_if<KeyAction>(&action)) {
      // One bit per key by enum position: Enter is 1, so its bit is 2. It stays set across frames
      // until a release is delivered.
      unsigned bit = 1u << static_cast<unsigned>(k->key);
      if (k->down) {
        any_key_down_ = true;
        keys_held_ |= bit;
        if (focused_) {
          if (auto field = focused_.GetComponent<InputField>()) {
            if (k->key == Key::Backspace) world_.SafeCall(field.Get(), "Backspace", [&] { field->Backspace(); });
            if (k->key == Key::Enter) world_.SafeCall(field.Get(), "Submit", [&] { field->Submit(); });
          }
        }
      } else {
        keys_held_ &= ~bit;
      }
    }
  }
}

}  // namespace engine
