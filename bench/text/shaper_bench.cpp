#include <benchmark/benchmark.h>

#include <string>

#include "platform/text/shaper.h"
#include "platform/text/utf8.h"

namespace {

// A start-up tip of 60 characters with a number, lam-alef ligatures and
// punctuation.
const std::string kTip = "اجمع 250 سمكة وتجنب الحواجز لتحصل على الألماس والقوارب الآن!";
// A fully vowelled greeting: marks on most letters and a marked lam-alef.
const std::string kVowelled =
    "\u0627\u0644\u0633\u0651\u064E\u0644\u064E\u0627\u0645\u064F \u0639\u064E\u0644\u064E\u064A\u0652\u0643"
    "\u064F\u0645\u0652";

// The anchor: decoding and re-encoding the tip, the least any shaping of it costs.
void BM_Utf8RoundTripTip(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(text::EncodeUtf8(text::DecodeUtf8(kTip)));
  state.counters["chars"] = double(text::DecodeUtf8(kTip).size());
}
BENCHMARK(BM_Utf8RoundTripTip);

void BM_ShapeTip(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(text::Shape(kTip, true, true));
  state.counters["chars"] = double(text::DecodeUtf8(kTip).size());
}
BENCHMARK(BM_ShapeTip);

void BM_ShapeVowelled(benchmark::State& state) {
  const bool tashkeel = state.range(0) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(text::Shape(kVowelled, tashkeel, true));
  state.counters["chars"] = double(text::DecodeUtf8(kVowelled).size());
}
BENCHMARK(BM_ShapeVowelled)->Arg(1)->Arg(0)->ArgName("tashkeel");

// An English label: passes through unchanged.
void BM_ShapeEnglish(benchmark::State& state) {
  const std::string english = "Collect 250 fish and avoid the roadblocks!";
  for (auto _ : state) benchmark::DoNotOptimize(text::Shape(english, true, true));
}
BENCHMARK(BM_ShapeEnglish);

}  // namespace
