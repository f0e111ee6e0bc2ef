#pragma once
#include <chrono>
#include <cstdint>

namespace vorkan::server {

// The time of day the server reads for token lifetimes, refresh expiry,
// stored timestamps and the time service. One instance is handed to every
// part that needs it; a test passes one of its own.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::chrono::system_clock::time_point now() const { return std::chrono::system_clock::now(); }
  // Whole seconds since the epoch.
  std::int64_t now_seconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
  }
};

// The system's clock, for parts built without one of their own.
inline const WallClock& system_wall_clock() {
  static const WallClock clock;
  return clock;
}

}  // namespace vorkan::server
