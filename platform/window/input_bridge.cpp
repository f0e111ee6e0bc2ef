/*
 * Drains SDL's event queue and turns it into pointer, key and text calls on the world's Input,
 * plus a summary for the caller. Positions become drawable pixels first and then go through the
 * Letterbox to the canvas. The members hold what must outlast one call: the pointer id of each
 * finger, the left button, the minimised state and the held steering keys. A Result's other fields
 * start afresh with every Poll, while `minimised` and `steering` are read from those members once
 * the queue is empty.
 */
#include "platform/window/input_bridge.h"

#include <SDL2/SDL.h>

namespace window {

namespace {

// Window points to drawable pixels (they differ on high-density screens).
engine::Vec2 ToPixels(Uint32 window_id, float x, float y, const Letterbox& box) {
  SDL_Window* w = SDL_GetWindowFromID(window_id);
  if (!w) w = SDL_GL_GetCurrentWindow();
  int ww = 0, wh = 0;
  if (w) SDL_GetWindowSize(w, &ww, &wh);
  // A window 400 points wide with 800 drawable pixels gives 2, so x = 100 becomes 200. A window of
  // unknown size leaves the position as it is.
  float sx = ww > 0 ? static_cast<float>(box.window_width) / ww : 1;
  float sy = wh > 0 ? static_cast<float>(box.window_height) / wh : 1;
  return {x * sx, y * sy};
}

// False means the key is not handled, and `key` is then left unset. While a field has the focus,
// Space, A and D are refused here because they reach it as SDL_TEXTINPUT instead.
bool Key(SDL_Keycode sym, bool typing, engine::Key& key) {
  switch (sym) {
    case SDLK_LEFT: key = engine::Key::Left; return true;
    case SDLK_RIGHT: key = engine::Key::Right; return true;
    case SDLK_UP: key = engine::Key::Up; return true;
    case SDLK_DOWN: key = engine::Key::Down; return true;
    case SDLK_ESCAPE: key = engine::Key::Escape; return true;
    case SDLK_BACKSPACE: key = engine::Key::Backspace; return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: key = engine::Key::Enter; return true;
    case SDLK_SPACE:
      if (typing) return false;
      key = engine::Key::Space;
      return true;
    case SDLK_a:
      if (typing) return false;
      key = engine::Key::Left;
      return true;
    case SDLK_d:
      if (typing) return false;
      key = engine::Key::Right;
      return true;
    default: return false;
  }
}

}  // namespace

// A known finger keeps its id; a new one takes the lowest free id from 1 up. With 1 and 3 in use,
// 1 is found taken, 2 is free, and the break leaves before ++id can step past it.
int InputBridge::FingerPointer(long long finger) {
  if (auto it = fingers_.find(finger); it != fingers_.end()) return it->second;
  int id = 1;  // the mouse is 0
  for (bool taken = true; taken; ++id) {
    taken = false;
    for (auto& [f, p] : fingers_) taken = taken || p == id;
    if (!taken) break;
  }
  fingers_[finger] = id;
  return id;
}

InputBridge::Result InputBridge::Poll(engine::World& world, const Letterbox& box) {
  Result r;
  engine::Input& input = world.GetInput();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        r.quit = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) minimised_ = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
          r.focus_lost = true;
          left_ = right_ = false;  // keys released elsewhere never come back up here
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) r.focus_gained = true;
        if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
            e.window.event == SDL_WINDOWEVENT_MAXIMIZED || e.window.event == SDL_WINDOWEVENT_EXPOSED)
          minimised_ = false;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // SDL can report a touch as a mouse event too; the finger cases below handle touches, so
        // taking both would press twice.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        engine::Vec2 at = box.ToCanvas(ToPixels(e.button.windowID, static_cast<float>(e.button.x),
                                                static_cast<float>(e.button.y), box));
        if (e.type == SDL_MOUSEBUTTONDOWN) {
          mouse_down_ = true;
          input.PointerDown(at, 0);
        } else if (mouse_down_) {
          // Only a release whose press was seen here is passed on, so each PointerUp for the mouse
          // follows a PointerDown.
          mouse_down_ = false;
          input.PointerUp(at, 0);
        }
        break;
      }
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouse_down_) break;
        input.PointerMove(box.ToCanvas(ToPixels(e.motion.windowID, static_cast<float>(e.motion.x),
                                                static_cast<float>(e.motion.y), box)),
                          0);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // SDL gives finger positions as fractions of the window, so the drawable size alone scales
        // them: 0.5 of 800 pixels is 400.
        engine::Vec2 at = box.ToCanvas({e.tfinger.x * static_cast<float>(box.window_width),
                                        e.tfinger.y * static_cast<float>(box.window_height)});
        long long finger = static_cast<long long>(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN) {
          input.PointerDown(at, FingerPointer(finger));
        } else if (auto it = fingers_.find(finger); it != fingers_.end()) {
          if (e.type == SDL_FINGERMOTION) {
            input.PointerMove(at, it->second);
          } else {
            input.PointerUp(at, it->second);
            // Frees the id for the next finger; it must come after PointerUp, which still reads it
            // through the iterator.
            fingers_.erase(it);
          }
        }
        break;
      }
      case SDL_TEXTINPUT:
        if (world.GetInput().Focused()) input.TypeText(e.text.text);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        engine::Key key;
        const bool typing = static_cast<bool>(world.GetInput().Focused());
        if (!Key(e.key.keysym.sym, typing, key)) break;
        const bool down = e.type == SDL_KEYDOWN;
        if (key == engine::Key::Left) left_ = down;
        if (key == engine::Key::Right) right_ = down;
        if (down) {
          // Only Backspace passes on the system's key repeat, so a held Escape counts as one back
          // press.
          if (e.key.repeat && key != engine::Key::Backspace) break;
          if (key == engine::Key::Escape) ++r.back_presses;
          input.PressKey(key);
        } else {
          input.ReleaseKey(key);
        }
        break;
      }
      default:
        break;
    }
  }
  r.minimised = minimised_;
  // Both held cancel out: 1 - 1 = 0.
  r.steering = (right_ ? 1 : 0) - (left_ ? 1 : 0);
  return r;
}

}  // namespace window
