#pragma once
// A place to run work later: the owning world's main thread, or any thread.

#include <functional>

namespace tasks {

class Executor {
 public:
  virtual ~Executor() = default;
  // Queues `work` to run on the executor's thread. Safe from any thread.
  virtual void Post(std::function<void()> work) = 0;
};

}  // namespace tasks
