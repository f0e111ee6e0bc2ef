#pragma once
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vorkan::server {

// The operators' signed-in sessions, in this server's memory. A session id
// is a random 256-bit secret handed out once as the cookie's value; only its
// digest is kept. A session not used for the idle time ends; at most
// max_sessions live at once (a new one ends the one idle longest).
class ConsoleSessions {
 public:
  using Clock = std::chrono::steady_clock;

  ConsoleSessions(std::chrono::seconds idle_timeout, std::size_t max_sessions = 256);

  // Starts a session of the operator; its id (URL-safe base64).
  std::string start(const std::string& operator_name, Clock::time_point now = Clock::now());
  // The operator of the session with that id while it lives; the use keeps it alive.
  std::optional<std::string> operator_of(std::string_view id, Clock::time_point now = Clock::now());
  // Ends the session with that id (nothing when there is none).
  void end(std::string_view id);

 private:
  struct Session {
    std::string operator_name;
    Clock::time_point last_use;
  };
  void forget_idle(Clock::time_point now);

  std::chrono::seconds idle_timeout_;
  std::size_t max_sessions_;
  std::mutex mutex_;
  std::unordered_map<std::string, Session> sessions_;  // by the id's digest
};

}  // namespace vorkan::server
