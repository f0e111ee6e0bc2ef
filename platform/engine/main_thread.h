#pragma once
// Work queued from any thread to run on the world's main thread, in the
// frame's queued-work pass.

#include <functional>
#include <mutex>
#include <vector>

#include "platform/tasks/executor.h"

namespace engine {

class MainThreadQueue : public tasks::Executor {
 public:
  void Post(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    pending_.push_back(std::move(work));
  }
  // Takes everything queued so far (work queued while it runs waits a frame).
  std::vector<std::function<void()>> Take() {
    std::lock_guard lock(mutex_);
    std::vector<std::function<void()>> out;
    out.swap(pending_);
    return out;
  }
  // Drops queued work and refuses new work (the world is closing).
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  bool closed_ = false;
};

}  // namespace engine
