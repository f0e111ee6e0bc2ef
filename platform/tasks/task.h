#pragma once
// Asynchronous results: a Task<T> is running, then completed (with a value),
// faulted (with an error message) or canceled. Continuations run either on the
// thread that completes the task or are posted to an Executor (the world's
// main thread). A TaskSource<T> completes its task exactly once.

#include <condition_variable>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/tasks/executor.h"

namespace tasks {

enum class TaskState { Running, Completed, Faulted, Canceled };

struct Unit {};  // the value of a task that yields nothing

template <class T>
class Task;

namespace detail {

template <class T>
struct TaskShared {
  std::mutex mutex;
  std::condition_variable done;
  TaskState state = TaskState::Running;
  std::optional<T> value;
  std::string error;
  std::vector<std::function<void()>> continuations;
};

}  // namespace detail

template <class T>
class Task {
 public:
  Task() = default;

  bool Valid() const { return shared_ != nullptr; }
  TaskState State() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->state;
  }
  bool IsCompleted() const { return State() != TaskState::Running; }  // ended in any way
  bool IsCompletedSuccessfully() const { return State() == TaskState::Completed; }
  bool IsFaulted() const { return State() == TaskState::Faulted; }
  bool IsCanceled() const { return State() == TaskState::Canceled; }

  // The value of a completed task; throws std::logic_error otherwise.
  const T& Result() const {
    std::lock_guard lock(shared_->mutex);
    if (shared_->state != TaskState::Completed) throw std::logic_error("task has no result: " + shared_->error);
    return *shared_->value;
  }
  // The error message of a faulted task ("" otherwise).
  std::string Error() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->error;
  }

  // Blocks until the task ends or the timeout passes; true when it ended.
  // For tools and tests only: game code never blocks the main thread.
  bool Wait(std::chrono::milliseconds timeout = std::chrono::hours(24)) const {
    std::unique_lock lock(shared_->mutex);
    return shared_->done.wait_for(lock, timeout, [&] { return shared_->state != TaskState::Running; });
  }

  // Runs `fn(task)` on the completing thread (at once when already ended).
  void ContinueWith(std::function<void(const Task<T>&)> fn) const {
    Task<T> self = *this;
    AddContinuation([self, fn = std::move(fn)] { fn(self); });
  }
  // Posts `fn(task)` to `executor` when the task ends (dropped when the
  // executor is owned by a shared_ptr and gone by then).
  void ContinueOn(Executor& executor, std::function<void(const Task<T>&)> fn) const {
    Task<T> self = *this;
    std::weak_ptr<Executor> owned = executor.weak_from_this();
    Executor* unowned = owned.expired() ? &executor : nullptr;
    AddContinuation([self, owned, unowned, fn = std::move(fn)]() mutable {
      std::shared_ptr<Executor> alive = unowned ? nullptr : owned.lock();
      Executor* target = unowned ? unowned : alive.get();
      if (target) target->Post([self, fn = std::move(fn)] { fn(self); });
    });
  }

  static Task FromResult(T value) {
    Task t(std::make_shared<detail::TaskShared<T>>());
    t.shared_->state = TaskState::Completed;
    t.shared_->value = std::move(value);
    return t;
  }
  static Task FromError(std::string message) {
    Task t(std::make_shared<detail::TaskShared<T>>());
    t.shared_->state = TaskState::Faulted;
    t.shared_->error = std::move(message);
    return t;
  }

 private:
  template <class>
  friend class TaskSource;
  explicit Task(std::shared_ptr<detail::TaskShared<T>> shared) : shared_(std::move(shared)) {}

  void AddContinuation(std::function<void()> run) const {
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->state == TaskState::Running) {
        shared_->continuations.push_back(std::move(run));
        return;
      }
    }
    run();
  }

  std::shared_ptr<detail::TaskShared<T>> shared_;
};

template <class T>
class TaskSource {
 public:
  TaskSource() : shared_(std::make_shared<detail::TaskShared<T>>()) {}

  Task<T> GetTask() const { return Task<T>(shared_); }

  // Each returns false when the task had already ended (the call is ignored).
  bool SetResult(T value) {
    return Finish([&](auto& s) {
      s.state = TaskState::Completed;
      s.value = std::move(value);
    });
  }
  bool SetError(std::string message) {
    return Finish([&](auto& s) {
      s.state = TaskState::Faulted;
      s.error = std::move(message);
    });
  }
  bool SetCanceled() {
    return Finish([&](auto& s) {
      s.state = TaskState::Canceled;
      s.error = "canceled";
    });
  }

 private:
  template <class Apply>
  bool Finish(Apply apply) {
    std::vector<std::function<void()>> run;
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->state != TaskState::Running) return false;
      apply(*shared_);
      run.swap(shared_->continuations);
    }
    shared_->done.notify_all();
    for (auto& fn : run) fn();
    return true;
  }

  std::shared_ptr<detail::TaskShared<T>> shared_;
};

}  // namespace tasks
