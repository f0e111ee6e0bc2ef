#pragma once
// A token bucket on a millisecond clock: `burst` tokens at most, refilled at
// `per_second`. A take that finds no token is refused.

#include <algorithm>
#include <cstdint>

namespace vorkan::relay {

class TokenBucket {
 public:
  TokenBucket() = default;
  TokenBucket(double per_second, double burst, std::uint64_t now_ms)
      : per_ms_(per_second / 1000.0), burst_(burst), tokens_(burst), last_ms_(now_ms) {}

  bool take(std::uint64_t now_ms) {
    if (now_ms > last_ms_) {
      tokens_ = std::min(burst_, tokens_ + static_cast<double>(now_ms - last_ms_) * per_ms_);
      last_ms_ = now_ms;
    }
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
  }

 private:
  double per_ms_ = 0, burst_ = 0, tokens_ = 0;
  std::uint64_t last_ms_ = 0;
};

}  // namespace vorkan::relay
