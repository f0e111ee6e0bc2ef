/*
 * Checks a limiter that counts recent failures per key, using times passed in by the test.
 */
#include "server/auth/rate_limiter.h"

#include <gtest/gtest.h>

namespace vorkan::server {
namespace {

using namespace std::chrono_literals;

TEST(RateLimiter, BlocksAtTheLimitUntilFailuresAge) {
  RateLimiter limiter(3, 60s);
  auto t0 = RateLimiter::Clock::time_point{} + 1000s;
  for (int i = 0; i < 3; ++i) {
    // Asked before each failure is recorded, so zero, one and two failures are shown not to block.
    EXPECT_FALSE(limiter.blocked("k", t0 + std::chrono::seconds(i)));
    limiter.record_failure("k", t0 + std::chrono::seconds(i));
  }
  EXPECT_TRUE(limiter.blocked("k", t0 + 3s));
  EXPECT_FALSE(limiter.blocked("other", t0 + 3s));
  // Failures lie at 0, 1 and 2 seconds. At 59 all three still count; at 60 two remain.
  EXPECT_TRUE(limiter.blocked("k", t0 + 59s));
  EXPECT_FALSE(limiter.blocked("k", t0 + 60s));  // the first failure has left the window
}

TEST(RateLimiter, ClearForgetsAndZeroLimitNeverBlocks) {
  RateLimiter limiter(1, 60s);
  auto t0 = RateLimiter::Clock::time_point{} + 1000s;
  limiter.record_failure("k", t0);
  EXPECT_TRUE(limiter.blocked("k", t0));
  limiter.clear("k");
  EXPECT_FALSE(limiter.blocked("k", t0));
  // Ten failures exceed a limit of zero, yet zero switches blocking off.
  RateLimiter off(0, 60s);
  for (int i = 0; i < 10; ++i) off.record_failure("k", t0);
  EXPECT_FALSE(off.blocked("k", t0));
}

}  // namespace
}  // namespace vorkan::server
