#pragma once
#include <string>

namespace vorkan::server {

// Counts failed sign-ins per key over a sliding window and refuses a key that
// has reached its limit until its oldest failure leaves the window: in this
// server's memory, or in the store that several servers share.
class FailureLimit {
 public:
  virtual ~FailureLimit() = default;
  // True while key has reached the limit inside the window.
  virtual bool blocked(const std::string& key) = 0;
  // Counts one failure of key.
  virtual void record_failure(const std::string& key) = 0;
  // Forgets key's failures (after a success).
  virtual void clear(const std::string& key) = 0;
  // True while some key that starts with prefix has reached the limit (an operator's view).
  virtual bool any_blocked(const std::string& prefix) = 0;
  // Forgets the failures of every key that starts with prefix (an operator's unlock).
  virtual void clear_prefix(const std::string& prefix) = 0;
};

}  // namespace vorkan::server
