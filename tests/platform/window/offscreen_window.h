#pragma once
// A window for tests of what a player sees: SDL's offscreen driver (no
// display needed) with silent audio, not paced, so the frame rate is the
// test's own stepping.

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/window/window.h"

namespace window_test {

// The window, or null with the reason in `error`.
inline std::unique_ptr<window::Window> OpenOffscreenWindow(std::string& error) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  window::WindowOptions options;
  options.paced = false;
  return window::Window::Open(options, &error);
}

}  // namespace window_test
