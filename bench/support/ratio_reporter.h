#pragma once
// The console table of Google Benchmark, then each benchmark's time over an
// anchor's measured in the same run ("BM_X: 1.06 x <what the anchor is>"),
// since absolute times vary by machine.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench_support {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string anchor, std::string anchor_words)
      : anchor_(std::move(anchor)), anchor_words_(std::move(anchor_words)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto anchor = times_.find(anchor_);
    if (anchor == times_.end() || anchor->second <= 0) return;
    for (const auto& [name, time] : times_)
      if (name != anchor_) std::printf("%s: %.2f x %s\n", name.c_str(), time / anchor->second, anchor_words_.c_str());
  }

 private:
  std::string anchor_, anchor_words_;
  std::map<std::string, double> times_;
};

}  // namespace bench_support
