// Task<T> and TaskSource<T>: states, single completion, and where
// continuations run (completing thread or a posted executor).

#include "platform/tasks/task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>

namespace tasks_test {

namespace {

// An executor whose work runs only when the test drains it (a "main thread").
class QueueExecutor : public tasks::Executor {
 public:
  void Post(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  // Runs the queued work in posting order on the calling thread and returns how many items ran.
  // The queue is looked at again after each item, so work posted by a running item is still run by
  // the same call.
  int RunAll() {
    int n = 0;
    for (;;) {
      std::function<void()> work;
      {
        // The lock covers only the check and the pop. It is released before work() runs, so an
        // item may call Post on this executor without locking the same non-recursive mutex twice.
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return n;
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
      ++n;
    }
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

TEST(TaskSourceTest, FirstCompletionWinsAndLaterOnesAreIgnored) {
  struct Case {
    const char* name;
    std::function<bool(tasks::TaskSource<int>&)> first;
    tasks::TaskState state;
  };
  const Case cases[] = {
      {"result", [](auto& s) { return s.SetResult(7); }, tasks::TaskState::Completed},
      {"error", [](auto& s) { return s.SetError("boom"); }, tasks::TaskState::Faulted},
      {"cancel", [](auto& s) { return s.SetCanceled(); }, tasks::TaskState::Canceled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tasks::TaskSource<int> source;
    auto task = source.GetTask();
    int runs = 0;
    // Registered before any completion, so runs == 1 shows both that the winning call ran it and
    // that the three late calls did not run it again.
    task.ContinueWith([&](const tasks::Task<int>&) { ++runs; });
    EXPECT_TRUE(c.first(source));
    EXPECT_FALSE(source.SetResult(99));
    EXPECT_FALSE(source.SetError("late"));
    EXPECT_FALSE(source.SetCanceled());
    EXPECT_EQ(task.State(), c.state);
    EXPECT_EQ(runs, 1);
    if (c.state == tasks::TaskState::Completed) {
      EXPECT_EQ(task.Result(), 7);
    } else {
      // Faulted and canceled tasks have no value: both throw here, and only the faulted one has
      // its message checked below.
      EXPECT_THROW(task.Result(), std::logic_error);
    }
    if (c.state == tasks::TaskState::Faulted) {
      EXPECT_EQ(task.Error(), "boom");
    }
  }
}

TEST(TaskTest, ContinueWithRunsOnTheCompletingThread) {
  tasks::TaskSource<int> source;
  std::thread::id ran_on;
  source.GetTask().ContinueWith([&](const tasks::Task<int>&) { ran_on = std::this_thread::get_id(); });
  std::thread completer([&] { source.SetResult(1); });
  // Read before join(), because a joined std::thread reports the empty id. The join also orders
  // the write to ran_on before the comparison, so ran_on needs no atomic.
  std::thread::id completer_id = completer.get_id();
  completer.join();
  EXPECT_EQ(ran_on, completer_id);
}

TEST(TaskTest, ContinueWithOnAnEndedTaskRunsAtOnce) {
  auto task = tasks::Task<int>::FromResult(3);
  int seen = 0;
  task.ContinueWith([&](const tasks::Task<int>& t) { seen = t.Result(); });
  EXPECT_EQ(seen, 3);
}

TEST(TaskTest, ContinueOnPostsToTheExecutorInsteadOfRunning) {
  QueueExecutor main_thread;
  tasks::TaskSource<std::string> source;
  std::string seen;
  source.GetTask().ContinueOn(main_thread, [&](const tasks::Task<std::string>& t) { seen = t.Result(); });
  // Joining first means the completion is over, so an empty seen shows the continuation was queued
  // and not just late.
  std::thread([&] { source.SetResult("done"); }).join();
  EXPECT_EQ(seen, "");  // nothing runs until the main thread drains its queue
  EXPECT_EQ(main_thread.RunAll(), 1);
  EXPECT_EQ(seen, "done");
}

TEST(TaskTest, ContinueOnAnEndedTaskStillGoesThroughTheExecutor) {
  QueueExecutor main_thread;
  bool ran = false;
  tasks::Task<int>::FromError("x").ContinueOn(main_thread, [&](const tasks::Task<int>& t) { ran = t.IsFaulted(); });
  EXPECT_FALSE(ran);
  main_thread.RunAll();
  EXPECT_TRUE(ran);
}

TEST(TaskTest, WaitReturnsWhenCompletedFromAnotherThread) {
  tasks::TaskSource<tasks::Unit> source;
  auto task = source.GetTask();
  // A zero timeout only polls; nothing has completed the source yet, so it gives false.
  EXPECT_FALSE(task.Wait(std::chrono::milliseconds(0)));
  std::thread completer([&] { source.SetResult({}); });
  // Ten seconds is an upper bound that keeps a lost wake-up from hanging the test.
  EXPECT_TRUE(task.Wait(std::chrono::seconds(10)));
  completer.join();
  EXPECT_TRUE(task.IsCompletedSuccessfully());
}

TEST(TaskTest, RacingCompletionsRunEachContinuationOnce) {
  for (int round = 0; round < 50; ++round) {
    tasks::TaskSource<int> source;
    std::atomic<int> runs{0};
    // All four are registered before a thread starts. One of the four SetResult calls wins and
    // runs each once, so runs ends at 4, not 16.
    for (int i = 0; i < 4; ++i) source.GetTask().ContinueWith([&](const tasks::Task<int>&) { ++runs; });
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
      threads.emplace_back([&, i] {
        if (source.SetResult(i)) ++winners;
      });
    // The continuations run inside the winning SetResult call, so both counters are final once
    // every thread has been joined.
    for (auto& t : threads) t.join();
    EXPECT_EQ(winners.load(), 1);
    EXPECT_EQ(runs.load(), 4);
  }
}

}  // namespace

}  // namespace tasks_test
