/*
 * Keeps sessions in a map keyed by the digest of their id, with one mutex guarding each access.
 * Starting a session clears out idle ones and makes room if needed; each successful lookup renews
 * the session's last use.
 */
#include "server/console/console_sessions.h"

#include <algorithm>

#include "server/tokens/random_id.h"

namespace vorkan::server {

// At least 1, so that start never looks for the idlest session in an empty map and erases end().
ConsoleSessions::ConsoleSessions(std::chrono::seconds idle_timeout, std::size_t max_sessions)
    : idle_timeout_(idle_timeout), max_sessions_(std::max<std::size_t>(1, max_sessions)) {}

std::string ConsoleSessions::start(const std::string& operator_name, Clock::time_point now) {
  std::string id = random_secret();
  std::lock_guard lock(mutex_);
  // Idle sessions go first, so that they do not cost a live one its place.
  forget_idle(now);
  if (sessions_.size() >= max_sessions_) {
    auto idlest = std::min_element(sessions_.begin(), sessions_.end(),
                                   [](const auto& a, const auto& b) { return a.second.last_use < b.second.last_use; });
    sessions_.erase(idlest);
  }
  sessions_[secret_digest(id)] = Session{operator_name, now};
  return id;
}

std::optional<std::string> ConsoleSessions::operator_of(std::string_view id, Clock::time_point now) {
  if (id.empty()) return std::nullopt;
  const std::string digest = secret_digest(std::string(id));
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(digest);
  if (found == sessions_.end()) return std::nullopt;
  if (now - found->second.last_use >= idle_timeout_) {
    sessions_.erase(found);
    return std::nullopt;
  }
  found->second.last_use = now;
  return found->second.operator_name;
}

void ConsoleSessions::end(std::string_view id) {
  const std::string digest = secret_digest(std::string(id));
  std::lock_guard lock(mutex_);
  sessions_.erase(digest);
}

// The caller must hold mutex_, which is not recursive.
void ConsoleSessions::forget_idle(Clock::time_point now) {
  std::erase_if(sessions_, [&](const auto& entry) { return now - entry.second.last_use >= idle_timeout_; });
}

}  // namespace vorkan::server
