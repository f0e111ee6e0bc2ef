/*
 * Runs the game's window: it opens an SDL window with a GL context, draws a frame whenever the
 * attached world calls its renderer, and turns made-up input into SDL events. Open builds the Impl
 * that owns the SDL and GL objects, and Attach then hands Frame to the world as its renderer. A
 * frame polls input, runs the hook, updates audio, draws the 3D pass and then the interface, may
 * save a screenshot, swaps and finally waits for its slot. Closing the window, or a screenshot
 * that should end the run, leaves Frame by throwing EndOfGame. The functions in events push onto
 * SDL's own queue.
 */
#include "platform/window/window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/engine/widgets.h"
#include "platform/files/asset_folder.h"
#include "platform/media/png_codec.h"
#include "platform/window/audio_output.h"
#include "platform/window/fonts.h"
#include "platform/window/input_bridge.h"
#include "platform/window/look.h"
#include "platform/window/model_pictures.h"
#include "platform/window/scene_renderer.h"
#include "platform/window/texture_cache.h"
#include "platform/window/ui_renderer.h"

#ifndef VORKAN_MODELS_DIR
// Used when the build defines no folder and the options name none; being relative, it resolves
// against the working directory.
#define VORKAN_MODELS_DIR "assets/models"
#endif
#ifndef VORKAN_AUDIO_DIR
#define VORKAN_AUDIO_DIR "assets/audio"
#endif

namespace window {

// Looks at the environment alone and opens nothing, so true is a hint that Open may succeed, not a
// promise. A variable that is set but empty counts as missing.
bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

// Everything the window owns. Open fills it step by step and may give up halfway, so the
// destructor has to cope with a null window or context.
struct Window::Impl {
  WindowOptions options;
  SDL_Window* sdl = nullptr;
  SDL_GLContext context = nullptr;
  std::string context_name;
  std::vector<std::string> early_log;  // lines logged before a world is attached
  // Not owned; null until Attach. Box and Log behave differently before that.
  engine::World* world = nullptr;
  std::function<void(engine::World&, const Window::Keys&)> hook;
  std::unique_ptr<TextureCache> textures;
  std::unique_ptr<Fonts> fonts;
  std::unique_ptr<SceneRenderer> scene = std::make_unique<SceneRenderer>();
  std::unique_ptr<UiRenderer> ui = std::make_unique<UiRenderer>();
  // Built from *scene, so it has to stay declared after scene: members are initialised in
  // declaration order.
  std::unique_ptr<ModelPictures> pictures = std::make_unique<ModelPictures>(*scene);
  std::unique_ptr<AudioOutput> audio;
  InputBridge input;
  FrameStats stats;
  bool screenshot_taken = false;
  bool minimised = false;
  // The earliest moment the next frame may start; Pace moves it on.
  std::chrono::steady_clock::time_point next_frame = std::chrono::steady_clock::now();

  // Open logs before any world exists, so lines wait in early_log until Attach passes them on.
  void Log(const std::string& line) {
    if (world) world->GetLog().Info(line);
    else early_log.push_back(line);
  }

  // The reset order matters: pictures refers to scene and goes before it, and the GL owners go
  // before the context is deleted, since GL calls need a current context. The window goes after
  // its context.
  ~Impl() {
    audio.reset();
    // GL objects go while their context is current.
    pictures.reset();
    scene.reset();
    ui.reset();
    fonts.reset();
    textures.reset();
    if (context) SDL_GL_DeleteContext(context);
    if (sdl) {
      SDL_StopTextInput();
      SDL_DestroyWindow(sdl);
    }
    // Pairs with SDL_InitSubSystem in Open. An Impl is made only once that call has succeeded, so
    // the pair balances even when Open fails later.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  // Measures in drawable pixels, which on a high-DPI screen can outnumber the window's own units.
  // The size is asked for on each call, so a resize needs no handling. Without a world the canvas
  // keeps Letterbox's defaults.
  Letterbox Box() const {
    Letterbox box;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl, &w, &h);
    box.window_width = w;
    box.window_height = h;
    if (world) {
      box.canvas_width = static_cast<float>(world->GetDevice().screen_width);
      box.canvas_height = static_cast<float>(world->GetDevice().screen_height);
    }
    return box;
  }

  // The canvas as a GL viewport (origin bottom left).
  static Viewport CanvasViewport(const Letterbox& box) {
    engine::Vec2 o = box.Offset();
    float s = box.Scale();
    Viewport v;
    // Never below 1, so a tiny window still yields a viewport with an area.
    v.width = std::max(1, static_cast<int>(std::lround(box.canvas_width * s)));
    v.height = std::max(1, static_cast<int>(std::lround(box.canvas_height * s)));
    v.x = static_cast<int>(std::lround(o.x));
    // Turns a distance from the top into one from the bottom: with a window 1000 high, a viewport
    // 800 high and an offset of 50, y becomes 1000 - 800 - 50 = 150.
    v.y = box.window_height - v.height - static_cast<int>(std::lround(o.y));
    return v;
  }

  // Tells whether the 3D pass can be skipped. Only a running image without a sprite and with full
  // alpha counts, and it must cover the canvas by itself; two panels of half the width do not add
  // up. On an 800x600 canvas, a panel of that size centred at (400, 300) has its edges at 0, 800
  // and 600 and just passes.
  static bool CoveredByPanel(engine::World& w, const Letterbox& box) {
    bool covered = false;
    w.ForEachComponent<engine::Image>([&](const engine::Image& image) {
      if (covered || image.sprite || image.color.a < 1 || !image.IsRunning()) return;
      const engine::Widget* widget = image.Object().GetComponent<engine::Widget>().Get();
      if (!widget) return;
      const engine::Vec2 c = widget->Center();
      covered = c.x - widget->width / 2 <= 0 && c.y - widget->height / 2 <= 0 &&
                c.x + widget->width / 2 >= box.canvas_width && c.y + widget->height / 2 >= box.canvas_height;
    });
    return covered;
  }

  // The model pictures are prepared before the interface pass that shows them, and the texture
  // cache is swept once both passes have asked for their textures. With no drawable area it
  // returns early, leaving the stats of the previous frame.
  void Draw(engine::World& w) {
    auto start = std::chrono::steady_clock::now();
    Letterbox box = Box();
    if (box.window_width <= 0 || box.window_height <= 0) return;
    glViewport(0, 0, box.window_width, box.window_height);
    glClearColor(look::kBars.r, look::kBars.g, look::kBars.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Viewport canvas = CanvasViewport(box);
    pictures->Prepare(w);
    fonts->BeginFrame();
    // A shown opaque panel over the whole canvas (a full-screen window) hides the 3D pass.
    int calls = CoveredByPanel(w, box) ? 0 : scene->Draw(w, canvas, *textures);
    calls += ui->Draw(w, box, canvas, *fonts, *textures, pictures.get());
    textures->Sweep();
    stats.draw_calls = calls;
    // Time spent issuing the frame on the CPU; the swap and whatever the GPU still has to do are
    // not in it.
    stats.cpu_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++stats.frames;
  }

  // Copies the framebuffer into an RGB texture with the top row first, dropping alpha. Rows are
  // flipped on the way: at a height of 3, row 0 of the result comes from GL's row 2. Needs the
  // window's context to be current.
  engine::Texture ReadPixels() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl, &w, &h);
    engine::Texture t(std::max(w, 0), std::max(h, 0), 3, "frame");
    if (w <= 0 || h <= 0) return t;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int y = 0; y < h; ++y)  // GL's rows start at the bottom
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          t.pixels[static_cast<std::size_t>((y * w + x) * 3 + c)] =
              rgba[static_cast<std::size_t>(((h - 1 - y) * w + x) * 4 + c)];
    return t;
  }

  void TakeScreenshot() {
    // Set before anything can fail, so a failed write is not tried again on every following frame.
    screenshot_taken = true;
    engine::Texture frame = ReadPixels();
    std::vector<std::uint8_t> png = media::EncodePng(frame);
    std::ofstream out(options.screenshot, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Closing flushes the buffered bytes, so a write that fails late still shows in the stream's
    // state tested next.
    out.close();
    if (png.empty() || !out) {
      Log("window: the screenshot " + options.screenshot.string() + " could not be written");
      if (options.exit_after_screenshot) throw EndOfGame(1, "the screenshot could not be written");
      return;
    }
    char at[32];
    std::snprintf(at, sizeof at, "%.2f", world ? world->GetTime().time : 0.0);
    Log("window: screenshot " + options.screenshot.string() + " at " + at + " s of game time");
    if (options.exit_after_screenshot) throw EndOfGame(0, "screenshot taken");
  }

  // Sleeps until the frame's slot, then books the next one. With a period of 10 ms and a slot at
  // 100, arriving at 95 sleeps to 100 and books 110. Arriving at 130 does not sleep and books 130
  // rather than 110, so a slow frame is not followed by a burst catching up.
  void Pace() {
    if (!options.paced || options.max_fps <= 0) return;
    auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / options.max_fps));
    auto now = std::chrono::steady_clock::now();
    if (next_frame > now) std::this_thread::sleep_until(next_frame);
    next_frame = std::max(next_frame + period, now);
  }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() {
  // The world's renderer captures this window, so it is cleared here; an attached world must still
  // be alive at this point.
  if (impl_ && impl_->world) impl_->world->SetRenderer({});
}

// Returns null on failure, with the reason in error when the caller gave one. On success the
// context is current on the calling thread.
std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
    if (error) *error = why;
    return nullptr;
  };
  if (options.width <= 0 || options.height <= 0 || options.width > 16384 || options.height > 16384)
    return fail("a window of " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                " pixels cannot be opened");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");   // a finger is a pointer of its own, not also the mouse
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return fail(std::string("no video: ") + SDL_GetError());
  // From here on a failing return destroys impl, which closes whatever has been opened so far.
  auto impl = std::make_unique<Impl>();
  impl->options = options;

  // GLES 3.0 first (what phones have), then desktop GL 3.3 core.
  struct Attempt {
    int profile, major, minor;
    const char* name;
  };
  const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0, "OpenGL ES 3.0"},
                              {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, "OpenGL 3.3 core"}};
  // Any other non-empty value matches neither attempt, so no window is made and Open fails.
  const char* forced = std::getenv("VORKAN_GL");  // "es" or "core": try only that one
  std::string failures;
  for (const Attempt& a : attempts) {
    if (forced && *forced &&
        std::string(forced) != (a.profile == SDL_GL_CONTEXT_PROFILE_ES ? "es" : "core"))
      continue;
    // Clears what the previous attempt asked for. The attributes have to be set before the window
    // is created, which is why each attempt makes a window of its own.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    impl->sdl = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                 options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->sdl) {
      failures += std::string(a.name) + ": " + SDL_GetError() + "; ";
      continue;
    }
    impl->context = SDL_GL_CreateContext(impl->sdl);
    if (impl->context) break;
    failures += std::string(a.name) + ": " + SDL_GetError() + "; ";
    // Logged before the window is destroyed, while SDL's last error is still the one from creating
    // the context.
    impl->Log(std::string("window: no ") + a.name + " context (" + SDL_GetError() + "), trying the next kind");
    SDL_DestroyWindow(impl->sdl);
    impl->sdl = nullptr;
  }
  if (!impl->context) return fail("no GL context can be made (" + failures + "the window needs OpenGL ES 3 or OpenGL 3.3)");
  SDL_GL_MakeCurrent(impl->sdl, impl->context);
  // An unpaced run asks for interval 0, so the swap does not hold it to the screen's rate. Failure
  // is logged only when vsync was wanted.
  if (SDL_GL_SetSwapInterval(options.vsync && options.paced ? 1 : 0) != 0 && options.vsync && options.paced)
    impl->Log("window: no vsync; frames are paced by the clock");
  impl->context_name = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  impl->context_name += std::string(" / ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  impl->Log("window: " + std::to_string(options.width) + "x" + std::to_string(options.height) + " on " +
            impl->context_name);

  // Moving the unique_ptr into the Window later does not move the Impl itself, so this pointer
  // stays valid for the log callbacks kept by the parts Impl owns.
  Impl* raw = impl.get();
  auto log = [raw](const std::string& line) { raw->Log(line); };
  std::string shader_error;
  const std::filesystem::path models =
      options.models_folder.empty() ? std::filesystem::path(VORKAN_MODELS_DIR) : options.models_folder;
  if (!impl->scene->Init(&shader_error, models, log) || !impl->ui->Init(&shader_error))
    return fail("the window's shaders do not build: " + shader_error);
  impl->textures = std::make_unique<TextureCache>(log);
  impl->fonts = std::make_unique<Fonts>(log);
  impl->fonts->Open(options.latin_font.empty() ? FirstExisting(LatinFontPaths()) : options.latin_font,
                    options.arabic_font.empty() ? FirstExisting(ArabicFontPaths()) : options.arabic_font);
  // Made even with sound off; it is then simply never opened, and Frame still updates it.
  impl->audio = std::make_unique<AudioOutput>(log);
  if (options.sound)
    impl->audio->Open(options.audio_folder.empty() ? files::AssetFolder("audio", VORKAN_AUDIO_DIR) : options.audio_folder);
  // Lets SDL deliver typed text as SDL_TEXTINPUT events; ~Impl stops it.
  SDL_StartTextInput();
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

// Hands over the lines logged so far, in order, and installs the frame callback. The callback
// holds this window's address, which the destructor relies on clearing.
void Window::Attach(engine::World& world) {
  impl_->world = &world;
  for (const auto& line : impl_->early_log) world.GetLog().Info(line);
  impl_->early_log.clear();
  world.SetRenderer([this](engine::World& w) { Frame(w); });
}

void Window::SetFrameHook(std::function<void(engine::World&, const Keys&)> hook) { impl_->hook = std::move(hook); }

// One frame, called by the world. EndOfGame may be thrown from here before the swap, so callers
// must expect the call not to return normally.
void Window::Frame(engine::World& world) {
  Impl& m = *impl_;
  const auto start = std::chrono::steady_clock::now();
  InputBridge::Result r = m.input.Poll(world, m.Box());
  if (r.quit) throw EndOfGame(0, "the window was closed");
  m.minimised = r.minimised;
  // Minimised, the game waits (its time stands still) without spinning.
  while (m.minimised && m.options.paced) {
    // Wakes on an event or after 200 ms. Passing null leaves the event in the queue for the Poll
    // below.
    SDL_WaitEventTimeout(nullptr, 200);
    InputBridge::Result more = m.input.Poll(world, m.Box());
    // What happened while waiting is merged so that the hook misses nothing: presses add up (1
    // before and 2 during make 3), focus changes stick once seen, and steering takes the latest
    // value.
    r.back_presses += more.back_presses;
    r.focus_lost = r.focus_lost || more.focus_lost;
    r.focus_gained = r.focus_gained || more.focus_gained;
    r.steering = more.steering;
    r.minimised = more.minimised;
    if (more.quit) throw EndOfGame(0, "the window was closed");
    m.minimised = r.minimised;
    m.next_frame = std::chrono::steady_clock::now();
  }
  // Runs before drawing, so what the hook changes in the world shows in this same frame.
  if (m.hook) m.hook(world, Keys{r.back_presses, r.steering, r.focus_lost, r.focus_gained});
  if (m.audio) m.audio->Update(world);
  m.Draw(world);
  // The small tolerance catches a game time that rounding left a hair under the target, such as
  // 0.9999999999999999 for 1. The shot comes before the swap because the back buffer's content is
  // undefined afterwards.
  if (!m.options.screenshot.empty() && !m.screenshot_taken && world.GetTime().time + 1e-9 >= m.options.screenshot_at)
    m.TakeScreenshot();
  SDL_GL_SwapWindow(m.sdl);
  // Waits until the GPU is done, so that frame_ms below includes its work.
  if (m.options.finish_frames) glFinish();
  // Taken before Pace, so the pacing sleep is left out; a wait for vsync in the swap or time spent
  // minimised is included.
  m.stats.frame_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  m.Pace();
}

engine::Texture Window::ReadPixels() const { return impl_->ReadPixels(); }
Letterbox Window::Box() const { return impl_->Box(); }
FrameStats Window::Stats() const { return impl_->stats; }
bool Window::ScreenshotTaken() const { return impl_->screenshot_taken; }
std::string Window::ContextName() const { return impl_->context_name; }
std::size_t Window::SoundsPlaying() const { return impl_->audio ? impl_->audio->Voices() : 0; }

void Window::Resize(int width, int height) {
  // Takes window units, not drawable pixels, and raises sizes below 1 to 1.
  SDL_SetWindowSize(impl_->sdl, std::max(width, 1), std::max(height, 1));
}

namespace events {

namespace {
// SDL copies the event into its queue, so callers can pass one from their stack.
void Push(SDL_Event& e) {
  e.common.timestamp = SDL_GetTicks();
  SDL_PushEvent(&e);
}
// The window whose context is current on this thread, or 0 when there is none.
Uint32 WindowId() {
  SDL_Window* w = SDL_GL_GetCurrentWindow();
  return w ? SDL_GetWindowID(w) : 0;
}
}  // namespace

// Positions are rounded to whole units, 10.6 to 11. A click takes two calls, one down and one up.
void MouseButton(float x, float y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = WindowId();
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<Sint32>(std::lround(x));
  e.button.y = static_cast<Sint32>(std::lround(y));
  Push(e);
}

void MouseMove(float x, float y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = WindowId();
  // The left button is reported as held, so the motion reads as a drag.
  e.motion.state = SDL_BUTTON_LMASK;
  e.motion.x = static_cast<Sint32>(std::lround(x));
  e.motion.y = static_cast<Sint32>(std::lround(y));
  Push(e);
}

// A kind of 0 is down, 1 is motion and anything else is up. SDL wants finger positions as
// fractions of the window, so x = 400 at a width of 800 is sent as 0.5; a width or height below 1
// counts as 1.
void Finger(long long finger_id, float x, float y, int width, int height, int kind) {
  SDL_Event e{};
  e.type = kind == 0 ? SDL_FINGERDOWN : kind == 1 ? SDL_FINGERMOTION : SDL_FINGERUP;
  // All these fingers share one touch device, so finger_id alone tells them apart.
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger_id;
  e.tfinger.x = x / static_cast<float>(std::max(width, 1));
  e.tfinger.y = y / static_cast<float>(std::max(height, 1));
  e.tfinger.windowID = WindowId();
  Push(e);
}

void KeyDown(int keycode, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = WindowId();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = keycode;
  // Looked up through the current keyboard layout, so that both the key code and the scancode are
  // filled in.
  e.key.keysym.scancode = SDL_GetScancodeFromKey(keycode);
  Push(e);
}

void Text(const std::string& utf8) {
  // An SDL text event holds 31 bytes: longer text goes in several, split
  // between code points.
  std::size_t at = 0;
  while (at < utf8.size()) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = WindowId();
    // One byte is kept for the terminating zero, which the zeroed event already holds. For 20
    // two-byte letters, 40 bytes, n starts at 31; byte 31 is the second half of a letter, so n
    // drops to 30 and the last 10 bytes go in a second event.
    std::size_t n = std::min(utf8.size() - at, sizeof e.text.text - 1);
    while (n > 0 && at + n < utf8.size() && (static_cast<unsigned char>(utf8[at + n]) & 0xC0) == 0x80) --n;
    // Reached only when a long run of continuation bytes leaves no place to split, which valid
    // UTF-8 never has. The rest is dropped; without the break the loop would never advance.
    if (n == 0) break;
    std::copy_n(utf8.data() + at, n, e.text.text);
    Push(e);
    at += n;
  }
}

namespace {
void PushWindowEvent(SDL_WindowEventID what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.windowID = WindowId();
  Push(e);
}
}  // namespace

void FocusLost() { PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST); }
void FocusGained() { PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); }

void Quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  Push(e);
}

// SDL key codes as plain ints, in the form KeyDown takes.
int KeyCodeLeft() { return SDLK_LEFT; }
int KeyCodeRight() { return SDLK_RIGHT; }
int KeyCodeEscape() { return SDLK_ESCAPE; }
int KeyCodeBackspace() { return SDLK_BACKSPACE; }
int KeyCodeReturn() { return SDLK_RETURN; }

}  // namespace events

}  // namespace window
