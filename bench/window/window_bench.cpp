// The run scene in the window: frames per second of a moving run drawn at
// 720x1280 (the river, pickups, animals, the HUD, fog), the draw calls of a
// frame, and the CPU time of our side of a frame (the world's step, and the
// window's gathering and issuing of draws); or, with --memory SECONDS, an
// autopilot session paced at 60 frames a second whose resident memory is
// sampled every 10 s.
//
//   window_bench [--frames N] [--size WxH] [--memory SECONDS]
//
// Run it with SDL_VIDEODRIVER=offscreen (no display needed) and
// LP_NUM_THREADS=2 for the figures in bench/README.md; bench/window/run.sh
// does both, with the clear-and-swap ceiling beside it.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "apps/drive/autopilot.h"
#include "apps/drive/moving_run.h"
#include "platform/window/window.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long RssKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 1200, width = 720, height = 1280;
  double memory_seconds = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) frames = std::atoi(argv[++i]);
    else if (a == "--size" && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &width, &height);
    else if (a == "--memory" && i + 1 < argc) memory_seconds = std::atof(argv[++i]);
    else {
      std::fprintf(stderr, "window_bench [--frames N] [--size WxH] [--memory SECONDS]\n");
      return 2;
    }
  }
  window::WindowOptions options;
  options.width = width;
  options.height = height;
  options.paced = memory_seconds > 0;  // the session is played at 60 frames a second, the fps run flat out
  options.max_fps = 60;
  options.sound = false;
  options.finish_frames = true;
  std::string error;
  auto win = window::Window::Open(options, &error);
  if (!win) {
    std::fprintf(stderr, "window_bench: %s\n", error.c_str());
    return 1;
  }
  drive::MovingRun r(0, 0);
  win->Attach(r.world);
  drive::Autopilot pilot(r.world, 0);
  std::printf("window_bench: %dx%d on %s, %zu objects\n", width, height, win->ContextName().c_str(),
              r.world.ObjectCount());

  if (memory_seconds > 0) {
    const auto start = Clock::now();
    long first = 0, peak = 0, last = 0;
    double next_sample = 0;
    while (true) {
      const double t = std::chrono::duration<double>(Clock::now() - start).count();
      if (t >= next_sample) {
        last = RssKilobytes();
        if (first == 0) first = last;
        peak = std::max(peak, last);
        std::printf("window_bench: rss at %4.0f s: %ld kB (%zu objects)\n", t, last, r.world.ObjectCount());
        std::fflush(stdout);
        next_sample += 10;
      }
      if (t >= memory_seconds) break;
      pilot.Update();
      r.Frame();
    }
    std::printf("window_bench: rss first %ld kB, last %ld kB, peak %ld kB over %.0f s\n", first, last, peak,
                memory_seconds);
    return 0;
  }

  for (int i = 0; i < 120; ++i) {  // warm up: the river laid ahead, the glyphs in the atlas
    pilot.Update();
    r.Frame();
  }
  double step_ms = 0, draw_ms = 0, window_ms = 0;
  long calls = 0;
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    pilot.Update();
    const auto before = Clock::now();
    r.Frame();
    step_ms += Ms(Clock::now() - before);
    draw_ms += win->Stats().cpu_ms;
    window_ms += win->Stats().frame_ms;
    calls += win->Stats().draw_calls;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("window_bench: %d frames in %.2f s: %.1f fps; %.1f draw calls a frame; our CPU side %.2f ms a "
              "frame (gathering and issuing draws); the window's whole frame (with llvmpipe drawing) %.2f ms; "
              "the world's step without the window %.2f ms\n",
              frames, seconds, frames / seconds, static_cast<double>(calls) / frames, draw_ms / frames,
              window_ms / frames, (step_ms - window_ms) / frames);
  return 0;
}
