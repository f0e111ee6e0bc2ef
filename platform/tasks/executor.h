#pragma once
// A place to run work later: the owning world's main thread, or any thread.

#include <functional>
#include <memory>

namespace tasks {

// An executor owned by a shared_ptr (the world's main-thread queue) is held
// weakly by work bound to it, so that a task ending after the executor is
// gone drops that work.
class Executor : public std::enable_shared_from_this<Executor> {
 public:
  virtual ~Executor() = default;
  // Queues `work` to run on the executor's thread. Safe from any thread.
  virtual void Post(std::function<void()> work) = 0;
};

}  // namespace tasks
