/*
 * Keeps delayed work in a map sorted by due time, guarded by one mutex: after() adds an entry and
 * wakes the timer thread, and loop() sleeps until the earliest entry is due.
 */
#include "server/ads/reply_delay.h"

#include <vector>

namespace vorkan::server {

// thread_ is declared last, so every member loop() touches is constructed before the thread
// starts.
ReplyDelay::ReplyDelay() : thread_([this] { loop(); }) {}

ReplyDelay::~ReplyDelay() { stop(); }

void ReplyDelay::after(std::chrono::milliseconds delay, std::function<void()> work) {
  if (delay.count() > 0) {
    std::lock_guard lock(mutex_);
    if (!stopping_ && waiting_.size() < kMostPending) {
      waiting_.emplace(std::chrono::steady_clock::now() + delay, std::move(work));
      wake_.notify_one();
      return;
    }
  }
  work();
}

void ReplyDelay::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void ReplyDelay::loop() {
  std::unique_lock lock(mutex_);
  while (true) {
    if (stopping_) break;
    if (waiting_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto first = waiting_.begin();
    if (first->first > std::chrono::steady_clock::now()) {
      wake_.wait_until(lock, first->first);
      continue;
    }
    auto work = std::move(first->second);
    waiting_.erase(first);
    // Work runs with the mutex released, so it may call after() itself and does not hold up other
    // callers.
    lock.unlock();
    work();
    lock.lock();
  }
  std::vector<std::function<void()>> rest;
  for (auto& [at, work] : waiting_) rest.push_back(std::move(work));
  waiting_.clear();
  lock.unlock();
  for (auto& work : rest) work();
}

}  // namespace vorkan::server
