#pragma once
// The game's window: an SDL2 window with a GLES 3 (or desktop GL 3.3)
// context that draws the world at the end of each of its frames, feeds the
// window's mouse, touch, keys and typed text into the world's Input, plays
// its sounds, and can write one frame as a PNG. The world's frame loop stays
// the caller's: the window hooks into the render slot, so the same seed
// plays the same game with or without it.
//
// This header names no SDL or GL type; only platform/window includes them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/window/canvas.h"

namespace window {

struct WindowOptions {
  int width = 540, height = 960;  // window size in screen pixels
  std::string title = "Vorkan";
  bool vsync = true;
  double max_fps = 60;     // frames are never shown faster than this when paced
  bool paced = true;       // false: frames follow each other as fast as they draw
  std::filesystem::path screenshot;  // a PNG of the frame at `screenshot_at` s of game time
  double screenshot_at = 0;
  bool exit_after_screenshot = false;
  std::filesystem::path latin_font, arabic_font;  // empty: the system's DejaVu Sans and Amiri
  std::filesystem::path audio_folder;             // empty: the game's assets/audio
  std::filesystem::path models_folder;            // empty: the game's assets/models
  bool sound = true;
  // Waits for each frame to be drawn before going on. Drivers that draw
  // lazily (llvmpipe off screen) otherwise leave the drawing to a later
  // read; benchmarks set this to count it.
  bool finish_frames = false;
};

// Thrown out of the world's frame when the window ends the game: closed by
// the player, or the screenshot taken with exit_after_screenshot.
class EndOfGame : public std::runtime_error {
 public:
  EndOfGame(int exit_code, const std::string& why) : std::runtime_error(why), exit_code_(exit_code) {}
  int ExitCode() const { return exit_code_; }

 private:
  int exit_code_;
};

// True when a window can be shown: $DISPLAY or $WAYLAND_DISPLAY is set, or
// $SDL_VIDEODRIVER names a driver (such as "offscreen").
bool DisplayAvailable();

struct FrameStats {
  int draw_calls = 0;
  double cpu_ms = 0;    // our side of the last frame: gathering and issuing draws
  double frame_ms = 0;  // the whole window frame: events, sound, drawing, swap
  std::uint64_t frames = 0;
};

class Window {
 public:
  // Opens the window; null with the reason in `error` when it cannot (no
  // video driver, no GL context of either kind, a zero-sized window).
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Draws `world` at the end of each of its frames from now on (lines the
  // window logged while opening go to the world's log).
  void Attach(engine::World& world);
  // What the keyboard asked for in a frame, beyond the world's Input.
  struct Keys {
    int back_presses = 0;  // Escape went down this often
    int steering = 0;      // -1 left, 1 right, 0 neither (or both) held
    bool focus_lost = false;    // the window lost the keyboard focus this frame
    bool focus_gained = false;  // the window got the keyboard focus (back) this frame
  };
  // Called in each frame before drawing, after the window's events are queued.
  void SetFrameHook(std::function<void(engine::World&, const Keys&)> hook);

  // One window frame, as the world's render slot runs it: events, sound, drawing, swap.
  void Frame(engine::World& world);
  // The pixels of the frame last drawn (RGB, top row first).
  engine::Texture ReadPixels() const;
  // The window's canvas mapping at its current size.
  Letterbox Box() const;
  FrameStats Stats() const;
  // True once the screenshot of the options was written.
  bool ScreenshotTaken() const;
  // The context made ("OpenGL ES 3.2 Mesa ...").
  std::string ContextName() const;
  // Sounds playing now (0 without a sound device).
  std::size_t SoundsPlaying() const;
  // The window's size changed to this many pixels (as a player resizing it).
  void Resize(int width, int height);

  struct Impl;

 private:
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// SDL events as a player makes them, for tests: pushed into the window's
// event queue and read at its next frame. Positions in window pixels.
namespace events {
void MouseButton(float x, float y, bool down);
void MouseMove(float x, float y);
// A finger at (x, y) window pixels of a window `width` x `height` (SDL gives fingers as shares).
void Finger(long long finger_id, float x, float y, int width, int height, int kind);  // kind 0 down, 1 move, 2 up
void KeyDown(int engine_key_or_letter, bool down);  // an SDL keycode such as 'a' or one of the codes below
void Text(const std::string& utf8);
void Quit();
void FocusLost();
void FocusGained();
int KeyCodeLeft();
int KeyCodeRight();
int KeyCodeEscape();
int KeyCodeBackspace();
int KeyCodeReturn();
}  // namespace events

}  // namespace window
