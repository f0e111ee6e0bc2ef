#pragma once
// The completions of a fake service's calls, held back while the test holds
// them: a held call stays running until ReleaseHeld(), which completes every
// held call in the order it was made.

#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace test_support {

class HeldCalls {
 public:
  void SetHold(bool on) {
    std::lock_guard lock(mutex_);
    hold_ = on;
  }
  // Runs `complete` now, or keeps it until ReleaseHeld() while holding.
  void Finish(std::function<void()> complete) {
    {
      std::lock_guard lock(mutex_);
      if (hold_) {
        held_.push_back(std::move(complete));
        return;
      }
    }
    complete();
  }
  void ReleaseHeld() {
    std::vector<std::function<void()>> run;
    {
      std::lock_guard lock(mutex_);
      run.swap(held_);
    }
    for (auto& fn : run) fn();
  }
  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return held_.size();
  }

 private:
  mutable std::mutex mutex_;
  bool hold_ = false;
  std::vector<std::function<void()>> held_;
};

}  // namespace test_support
