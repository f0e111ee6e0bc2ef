#pragma once
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/auth/failure_limit.h"

namespace vorkan::server {

// Counts failures per key over a sliding window and refuses a key that has
// reached the limit until its oldest failure leaves the window; in memory.
class RateLimiter : public FailureLimit {
 public:
  using Clock = std::chrono::steady_clock;
  // limit 0 turns the limiter off.
  RateLimiter(unsigned limit, std::chrono::seconds window);

  // True while key has `limit` failures inside the window.
  bool blocked(const std::string& key, Clock::time_point now);
  bool blocked(const std::string& key) override { return blocked(key, Clock::now()); }
  // Counts one failure of key.
  void record_failure(const std::string& key, Clock::time_point now);
  void record_failure(const std::string& key) override { record_failure(key, Clock::now()); }
  // Forgets key's failures (after a success).
  void clear(const std::string& key) override;
  bool any_blocked(const std::string& prefix) override;
  void clear_prefix(const std::string& prefix) override;

 private:
  void forget_old(std::deque<Clock::time_point>& times, Clock::time_point now) const;
  void prune(Clock::time_point now);
  unsigned limit_;
  std::chrono::seconds window_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<Clock::time_point>> failures_;
};

}  // namespace vorkan::server
