// The menu and the store in the window: how long the game takes from
// opening its window (the models read) to the menu shown, how long the
// first frame of the store takes (every card's picture drawn into the
// atlas), and then frames per second, draw calls and our CPU time a frame
// of the menu, the store's boats and its clothes at 720x1280.
//
//   menu_bench [--frames N] [--size WxH]
//
// Run it with SDL_VIDEODRIVER=offscreen and LP_NUM_THREADS=2 (bench/window/run.sh does).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/scenes/scenes.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/scene_names.h"
#include "platform/window/window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Frames of whatever is shown: fps, draw calls and our CPU side a frame.
void Measure(const char* what, engine::World& world, window::Window& win, int frames) {
  double cpu_ms = 0;
  long calls = 0;
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    world.Step(kFrame);
    cpu_ms += win.Stats().cpu_ms;
    calls += win.Stats().draw_calls;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("menu_bench: %-14s %d frames in %.2f s: %.1f fps; %.1f draw calls a frame; our CPU side %.2f ms a frame\n",
              what, frames, seconds, frames / seconds, static_cast<double>(calls) / frames, cpu_ms / frames);
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 600, width = 720, height = 1280;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) frames = std::atoi(argv[++i]);
    else if (a == "--size" && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &width, &height);
    else {
      std::fprintf(stderr, "menu_bench [--frames N] [--size WxH]\n");
      return 2;
    }
  }
  const auto start = Clock::now();
  window::WindowOptions options;
  options.width = width;
  options.height = height;
  options.paced = false;
  options.sound = false;
  options.finish_frames = true;
  std::string error;
  auto win = window::Window::Open(options, &error);
  if (!win) {
    std::fprintf(stderr, "menu_bench: %s\n", error.c_str());
    return 1;
  }
  const double open_ms = Ms(Clock::now() - start);
  engine::World world{engine::WorldOptions{.seed = 3}};
  win->Attach(world);
  PlayerSet::Reset();
  scenes::RegisterAll(world);
  world.GetScenes().Load(kSinglePlayerScene);
  world.Step(0);
  const double built_ms = Ms(Clock::now() - start);
  int steps = 0;
  while (world.Find("LoadingOverlay") && steps < 60 * 30) {
    world.Step(kFrame);
    ++steps;
  }
  const double menu_ms = Ms(Clock::now() - start);
  std::printf("menu_bench: %dx%d on %s: window open (models read) %.0f ms, menu scene built %.0f ms, "
              "menu shown after %d frames of its loading overlay at %.0f ms\n",
              width, height, win->ContextName().c_str(), open_ms, built_ms, steps, menu_ms);

  Measure("menu", world, *win, frames);
  const auto store_start = Clock::now();
  world.GetInput().Tap(world.Find("ShopButton"));
  world.Step(kFrame);
  world.Step(kFrame);
  std::printf("menu_bench: the store's first frames (its pictures drawn) %.1f ms\n", Ms(Clock::now() - store_start));
  Measure("store boats", world, *win, frames);
  world.GetInput().Tap(world.Find("Tab Clothes"));
  world.Step(kFrame);
  Measure("store clothes", world, *win, frames);
  PlayerSet::Reset();
  return 0;
}
