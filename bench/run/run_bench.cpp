// Frames of a headless single-player run: one frame of the full scene
// "SinglePlayer" while the run moves (river segments laid ahead, pickups,
// animals, creatures, fog, the boat's trigger volumes), with and without the
// run bot's autopilot looking and steering, against an anchor measured in the
// same process: one frame of an empty world. After the runs it prints each
// figure as a ratio to the anchor, since absolute times vary by machine.

#include <benchmark/benchmark.h>

#include "bench/support/ratio_reporter.h"

#include <cstdio>
#include <map>
#include <string>

#include "apps/drive/autopilot.h"
#include "apps/drive/moving_run.h"
#include "game/scenes/run/run_scene.h"
#include "game/shell/PlayerSet.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// An empty world's frame: the anchor.
void BM_EmptyWorldFrame(benchmark::State& state) {
  engine::World world;
  world.Step(kFrame);
  for (auto _ : state) world.Step(kFrame);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptyWorldFrame);

// The scene with a run under way, kept moving (drive::MovingRun): every
// measured frame is a moving-run frame however long the measurement lasts.
using drive::MovingRun;

void BM_RunFrame(benchmark::State& state) {
  MovingRun r(3);
  for (auto _ : state) r.Frame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["objects"] = static_cast<double>(r.world.ObjectCount());
  if (!PlayerSet::GameStart) state.SkipWithError("the run stopped");
}
BENCHMARK(BM_RunFrame);

// The run bot's frame: the autopilot looks at the scene, plans and steers
// through the dynamic joystick, then the frame is stepped.
void BM_RunFrameWithAutopilot(benchmark::State& state) {
  MovingRun r(0);
  drive::Autopilot pilot(r.world, 0);
  for (auto _ : state) {
    pilot.Update();
    r.Frame();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (!PlayerSet::GameStart) state.SkipWithError("the run stopped");
}
BENCHMARK(BM_RunFrameWithAutopilot);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench_support::RatioReporter reporter("BM_EmptyWorldFrame", "the empty world's frame");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
