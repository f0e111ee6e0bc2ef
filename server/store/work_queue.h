#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace vorkan::server {

// Work handed from any thread to a consumer thread (or several), which takes
// what has queued up in one go. Before it sleeps the consumer looks for new work for a
// short while (yielding the core between looks): under steady load the next
// item arrives well within that, and waking a sleeping thread instead costs
// tens of microseconds that every item would wait for.
//
// Closing refuses new items from outside, lets the consumer empty the queue,
// and ends take() once nothing is queued and nothing is held: items the
// consumer has taken but whose processing may still queue more hold the
// queue open until they are released.
template <typename T>
class WorkQueue {
 public:
  static constexpr auto kPollTime = std::chrono::microseconds(200);

  // limit: most items queued at once (0: no limit); poll_time: how long the
  // consumer looks for new work before it sleeps.
  explicit WorkQueue(std::size_t limit = 0, std::chrono::microseconds poll_time = kPollTime)
      : limit_(limit), poll_time_(poll_time) {}

  // Queues an item; false when the queue is full, or closed and the item does
  // not come from inside (work of the queue's own consumers).
  bool push(T item, bool from_inside = false) {
    {
      std::lock_guard lock(mutex_);
      if ((closed_ && !from_inside) || (limit_ != 0 && items_.size() >= limit_)) return false;
      items_.push_back(std::move(item));
      filled_.store(true, std::memory_order_release);
    }
    wake_.notify_one();
    return true;
  }

  // Waits for items and moves the oldest into `out` while their weights add
  // up to at most max_weight (0: no limit; the first is always taken); false
  // once the queue is closed, empty and not held.
  template <typename Weight>
  bool take(std::deque<T>& out, std::size_t max_weight, Weight weight) {
    poll_briefly();
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !items_.empty() || (closed_ && holds_ == 0); });
    if (items_.empty()) return false;
    std::size_t taken = 0;
    while (!items_.empty()) {
      const std::size_t next = weight(items_.front());
      if (max_weight != 0 && !out.empty() && taken + next > max_weight) break;
      taken += next;
      out.push_back(std::move(items_.front()));
      items_.pop_front();
    }
    filled_.store(!items_.empty(), std::memory_order_release);
    return true;
  }

  // Keeps take() from ending on a closed queue until release(); call with the
  // consumer's items in hand, which may still queue more.
  void hold(std::size_t count = 1) {
    std::lock_guard lock(mutex_);
    holds_ += count;
  }
  void release(std::size_t count = 1) {
    bool ends_wait;
    {
      std::lock_guard lock(mutex_);
      holds_ -= count;
      ends_wait = closed_ && holds_ == 0;
    }
    // Only a closed queue's consumer waits for the holds to end: waking it
    // otherwise costs a system call after every sync for nothing.
    if (ends_wait) wake_.notify_one();
  }

  // Refuses items from outside from now on; false when it was closed already.
  bool close() {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      closed_ = true;
    }
    wake_.notify_all();  // every consumer that waits, when several take from one queue
    return true;
  }

 private:
  void poll_briefly() const {
    if (poll_time_.count() == 0) return;
    const auto until = std::chrono::steady_clock::now() + poll_time_;
    while (!filled_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
  }

  const std::size_t limit_;
  const std::chrono::microseconds poll_time_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<T> items_;
  std::atomic<bool> filled_{false};  // items_ holds some; read without the mutex while polling
  std::size_t holds_ = 0;
  bool closed_ = false;
};

}  // namespace vorkan::server
