// Frames of a headless online race beside the single-player run's frame: one
// frame of the race scene with both racers on the course and the multiplayer
// client polled (the opponent a scripted peer on the in-memory relay, whose
// own world steps outside the measurement), against the anchor measured in
// the same process: one frame of a moving single-player run. Then the bytes
// a racer sends and receives per second of racing, with and without voice,
// as the relay's wire form counts them.

#include <benchmark/benchmark.h>

#include "bench/support/ratio_reporter.h"

#include <cstdio>
#include <map>
#include <string>

#include "apps/drive/moving_run.h"
#include "game/shell/PlayerSet.h"
#include "tests/game/online/race_rig.h"

namespace {

constexpr double kFrame = 1.0 / 60;

void BM_RunFrame(benchmark::State& state) {
  drive::MovingRun r(3);
  for (auto _ : state) r.Frame();
  if (!PlayerSet::GameStart) state.SkipWithError("the run stopped");
}
BENCHMARK(BM_RunFrame);

// A race kept going: the racers are put back near the start before the finish.
class MovingRace : public online_test::RaceRig {
 public:
  explicit MovingRace(bool voice) {
    device.GetSettings().SetInt("Recorder", voice ? 0 : 1);
    ok = RaceBegins();
    if (ok) PeerAnnounces();
  }
  void Frame() {
    Me* me = LocalRacer();
    if (me && me->Object().Position().z > 300) {
      const engine::Vec3 p = me->Object().Position();
      me->Object().SetPosition({p.x, p.y, 20});
      if (Copy()) Copy().SetPosition({Copy().Position().x, p.y, 22});
    }
    device.Step(kFrame);
  }
  bool ok = false;
};

void BM_RaceFrame(benchmark::State& state) {
  MovingRace race(false);
  if (!race.ok) return state.SkipWithError("the race did not begin");
  int n = 0;
  for (auto _ : state) {
    race.Frame();
    if (++n % 30 == 0) {
      state.PauseTiming();
      race.peer.Step(kFrame);  // the peer's world drains what it was sent
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_RaceFrame);

// Bytes a racer exchanges per second of racing, through the relay's wire form.
void Traffic(bool voice) {
  MovingRace race(voice);
  if (!race.ok) {
    std::printf("race traffic: the race did not begin\n");
    return;
  }
  const net::TransportTraffic before = race.client->Traffic();
  constexpr double kSeconds = 30;
  race.RunFor(kSeconds);
  const net::TransportTraffic after = race.client->Traffic();
  std::printf("race traffic %s voice: sent %.0f B/s, received %.0f B/s\n", voice ? "with" : "without",
              (after.sent_bytes - before.sent_bytes) / kSeconds, (after.received_bytes - before.received_bytes) / kSeconds);
}


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench_support::RatioReporter reporter("BM_RunFrame", "the single-player run's frame");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Traffic(false);
  Traffic(true);
  return 0;
}
