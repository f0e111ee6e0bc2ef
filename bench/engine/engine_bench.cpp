// Engine costs per frame: every-frame components, pending timed routines, a
// physics step with trigger volumes spread along the river, and finding the
// few objects that carry a tag among many.

#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"

using namespace engine;

namespace {

class Spinner : public Component {
 public:
  float angle = 0;
  void OnFrame() override { angle += GetTime().DeltaTime() * 90.0f; }
};

// One frame with N objects whose components run every frame.
void BM_FrameWithEveryFrameComponents(benchmark::State& state) {
  World w;
  for (int i = 0; i < state.range(0); ++i) w.CreateObject("o").AddComponent<Spinner>();
  w.Step(1.0 / 60);
  for (auto _ : state) w.Step(1.0 / 60);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FrameWithEveryFrameComponents)->Arg(250)->Arg(1000)->Arg(4000)->Complexity();

class Sleeper : public Component {
 public:
  Routine Nap(double s) { co_await Wait(s); }
};

// One frame while N routines wait in game time (none wakes during the measurement).
void BM_FrameWithPendingRoutines(benchmark::State& state) {
  World w;
  auto s = w.CreateObject("s").AddComponent<Sleeper>();
  for (int i = 0; i < state.range(0); ++i) s->StartRoutine(s->Nap(1e6 + i));
  for (auto _ : state) w.Step(1.0 / 60);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FrameWithPendingRoutines)->Arg(2500)->Arg(10000)->Arg(40000)->Complexity();

// Start-and-wake churn: every frame N short routines start and as many end.
void BM_RoutineChurn(benchmark::State& state) {
  World w;
  auto s = w.CreateObject("s").AddComponent<Sleeper>();
  for (auto _ : state) {
    for (int i = 0; i < state.range(0); ++i) s->StartRoutine(s->Nap(0));
    w.Step(1.0 / 60);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RoutineChurn)->Arg(1000);

// One physics step with N volumes spread along a 400-unit river and a few moving ones.
void BM_PhysicsStepWithTriggerVolumes(benchmark::State& state) {
  World w;
  Random r(3);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    Obj o = w.CreateObject("v");
    o.SetPosition({r.Range(-4.0f, 4.0f), 0, 400.0f * i / n});
    o.AddComponent<BoxVolume>([&](BoxVolume& b) { b.size = {0.8f, 0.8f, 0.8f}; });
  }
  std::vector<Obj> movers;
  for (int i = 0; i < 8; ++i) {
    Obj m = w.CreateObject("mover");
    m.SetPosition({0, 0, 50.0f * i});
    m.AddComponent<BoxVolume>([](BoxVolume& b) {
      b.size = {1, 1, 2};
      b.moving = true;
    });
    movers.push_back(m);
  }
  w.Step(0.02);
  for (auto _ : state) {
    for (auto& m : movers) m.TranslateWorld({0, 0, 0.1f});
    w.Step(0.02);  // exactly one physics step
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_PhysicsStepWithTriggerVolumes)->Arg(125)->Arg(500)->Arg(2000)->Complexity();

// A world of N objects in groups of ten under a parent, with M of them spread
// evenly and tagged "Fish" and as many tagged "side"; the rest keep the
// default tag.
void MakeTaggedWorld(World& w, int n, int tagged) {
  const int every = n / tagged;
  Obj parent;
  for (int i = 0; i < n; ++i) {
    if (i % 10 == 0) parent = w.CreateObject("group");
    Obj o = w.CreateObject("o", parent);
    if (i % every == 0) o.SetTag("Fish");
    if (i % every == every / 2) o.SetTag("side");
  }
}

// All objects tagged "Fish" among N objects (M carry the tag).
void BM_FindAllWithTag(benchmark::State& state) {
  World w;
  MakeTaggedWorld(w, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::size_t found = 0;
  for (auto _ : state) {
    auto all = w.FindAllWithTag("Fish");
    found = all.size();
    benchmark::DoNotOptimize(all.data());
  }
  if (found != static_cast<std::size_t>(state.range(1))) state.SkipWithError("wrong number of objects found");
}
BENCHMARK(BM_FindAllWithTag)->Args({1000, 20})->Args({4000, 20});

// The first object tagged "Fish" among N objects (M carry the tag).
void BM_FindWithTag(benchmark::State& state) {
  World w;
  MakeTaggedWorld(w, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(w.FindWithTag("Fish"));
  if (!w.FindWithTag("Fish")) state.SkipWithError("nothing found");
}
BENCHMARK(BM_FindWithTag)->Args({1000, 20})->Args({4000, 20});

}  // namespace
