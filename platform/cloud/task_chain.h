#pragma once
// Chaining tasks inside the cloud clients: the next step runs on the thread
// that completed the previous one; faults and cancellation pass through, and
// an exception thrown by a step faults the chain with its message.

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/tasks/task.h"

namespace cloud::detail {

template <class T>
struct TaskValue;
template <class T>
struct TaskValue<tasks::Task<T>> {
  using type = T;
};

// Ends `target` the way `done` ended.
template <class T>
void Forward(const tasks::Task<T>& done, tasks::TaskSource<T>& target) {
  switch (done.State()) {
    case tasks::TaskState::Completed: target.SetResult(done.Result()); break;
    case tasks::TaskState::Faulted: target.SetError(done.Error()); break;
    case tasks::TaskState::Canceled: target.SetCanceled(); break;
    case tasks::TaskState::Running: break;
  }
}

// Runs `step(value)` (which returns a Task) once `task` has completed.
template <class A, class Step>
auto Then(const tasks::Task<A>& task, Step step) {
  using Next = std::invoke_result_t<Step&, const A&>;
  using B = typename TaskValue<Next>::type;
  tasks::TaskSource<B> source;
  tasks::Task<B> out = source.GetTask();
  task.ContinueWith([source, step = std::move(step)](const tasks::Task<A>& done) mutable {
    if (done.IsFaulted()) {
      source.SetError(done.Error());
      return;
    }
    if (done.IsCanceled()) {
      source.SetCanceled();
      return;
    }
    Next next;
    try {
      next = step(done.Result());
    } catch (const std::exception& e) {
      source.SetError(e.what());
      return;
    }
    next.ContinueWith([source](const tasks::Task<B>& finished) mutable { Forward(finished, source); });
  });
  return out;
}

// Runs `convert(value)` (which returns a plain value) once `task` has completed.
template <class A, class Convert>
auto Map(const tasks::Task<A>& task, Convert convert) {
  using B = std::invoke_result_t<Convert&, const A&>;
  return Then(task, [convert = std::move(convert)](const A& value) mutable {
    return tasks::Task<B>::FromResult(convert(value));
  });
}

}  // namespace cloud::detail
