#pragma once
#include <optional>
#include <string>

namespace vorkan::server {

// The accounts an operator has disabled: they may not sign in or refresh
// their sessions until enabled again.
class DisabledAccounts {
 public:
  virtual ~DisabledAccounts() = default;
  // Whether uid is disabled; nullopt when that cannot be read (logged).
  virtual std::optional<bool> disabled(const std::string& uid) = 0;
};

}  // namespace vorkan::server
