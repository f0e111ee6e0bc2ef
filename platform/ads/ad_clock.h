#pragma once
// The device's clock as the ad code reads it (local wall time), so that
// expiry times can be tested without waiting.

#include <chrono>

namespace ads {

class AdClock {
 public:
  virtual ~AdClock() = default;
  virtual std::chrono::system_clock::time_point Now() const = 0;
};

class SystemAdClock final : public AdClock {
 public:
  std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace ads
