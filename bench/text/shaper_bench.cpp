#include <benchmark/benchmark.h>

#include <string>

#include "platform/text/shaper.h"
#include "platform/text/utf8.h"

namespace {

// A start-up tip of 60 characters with a number, lam-alef ligatures and
// punctuation.
const std::string kTip = "اجمع 250 سمكة وتجنب الحواجز لتحصل على الألماس والقوارب الآن!";

void BM_ShapeTip(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(text::Shape(kTip, true, true));
  state.counters["chars"] = double(text::DecodeUtf8(kTip).size());
}
BENCHMARK(BM_ShapeTip);

}  // namespace
