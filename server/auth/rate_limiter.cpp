/*
 * Keeps a queue of failure times per key, oldest first, so expired ones are dropped from the
 * front. The public methods take mutex_ before they touch the map; forget_old and prune rely on
 * their caller holding it.
 */
#include "server/auth/rate_limiter.h"

namespace vorkan::server {

namespace {
constexpr std::size_t kPruneAt = 100000;
}

RateLimiter::RateLimiter(unsigned limit, std::chrono::seconds window) : limit_(limit), window_(window) {}

void RateLimiter::forget_old(std::deque<Clock::time_point>& times, Clock::time_point now) const {
  while (!times.empty() && now - times.front() >= window_) times.pop_front();
}

bool RateLimiter::blocked(const std::string& key, Clock::time_point now) {
  if (limit_ == 0) return false;
  std::lock_guard lock(mutex_);
  auto it = failures_.find(key);
  if (it == failures_.end()) return false;
  forget_old(it->second, now);
  return it->second.size() >= limit_;
}

void RateLimiter::record_failure(const std::string& key, Clock::time_point now) {
  if (limit_ == 0) return;
  std::lock_guard lock(mutex_);
  // Sweeping must come before the reference below is taken: a newly added key has an empty queue,
  // which prune would erase, leaving the reference dangling.
  if (failures_.size() >= kPruneAt) prune(now);
  auto& times = failures_[key];
  forget_old(times, now);
  // Only the newest limit_ times are needed to decide: with a limit of 3, failures at 1, 2, 3 and
  // 4 leave 2, 3 and 4.
  times.push_back(now);
  while (times.size() > limit_) times.pop_front();
}

void RateLimiter::clear(const std::string& key) {
  std::lock_guard lock(mutex_);
  failures_.erase(key);
}

bool RateLimiter::any_blocked(const std::string& prefix) {
  if (limit_ == 0) return false;
  const auto now = Clock::now();
  std::lock_guard lock(mutex_);
  for (auto& [key, times] : failures_) {
    if (!key.starts_with(prefix)) continue;
    forget_old(times, now);
    if (times.size() >= limit_) return true;
  }
  return false;
}

void RateLimiter::clear_prefix(const std::string& prefix) {
  std::lock_guard lock(mutex_);
  std::erase_if(failures_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

void RateLimiter::prune(Clock::time_point now) {
  for (auto it = failures_.begin(); it != failures_.end();) {
    forget_old(it->second, now);
    it = it->second.empty() ? failures_.erase(it) : std::next(it);
  }
}

}  // namespace vorkan::server
