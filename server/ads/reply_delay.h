#pragma once
// Runs work after a delay on one timer thread of its own (the ad service's
// simulated latency). At most kMostPending pieces wait; beyond that, work
// runs at once. Stopping runs whatever still waits.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace vorkan::server {

class ReplyDelay {
 public:
  static constexpr std::size_t kMostPending = 10000;

  ReplyDelay();
  ~ReplyDelay();  // stop()
  ReplyDelay(const ReplyDelay&) = delete;
  ReplyDelay& operator=(const ReplyDelay&) = delete;

  // Runs `work` `delay` from now (at once for a delay of zero).
  void after(std::chrono::milliseconds delay, std::function<void()> work);
  // Runs the waiting work now and ends the thread.
  void stop();

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> waiting_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vorkan::server
