/*
 * Checks that cloud::BackoffDelay gives no delay without failures, then doubles from a first delay
 * up to a cap, by default and with a custom policy.
 */
#include "platform/cloud/backoff.h"

#include <gtest/gtest.h>

namespace cloud_test {

namespace {

using std::chrono::milliseconds;

TEST(BackoffDelayTest, DoublesFromFiftyMillisecondsAndStopsAtTwoSeconds) {
  // Seven failures would give 50 * 2^6 = 3200 ms, so the cap applies. The huge count guards
  // against overflow in the doubling.
  const std::pair<int, int> cases[] = {{-1, 0},   {0, 0},    {1, 50},    {2, 100},   {3, 200},   {4, 400},
                                       {5, 800},  {6, 1600}, {7, 2000},  {8, 2000},  {60, 2000}, {1 << 30, 2000}};
  for (auto [failures, ms] : cases) EXPECT_EQ(cloud::BackoffDelay(failures), milliseconds(ms)) << failures;
}

TEST(BackoffDelayTest, FollowsACustomPolicy) {
  // The third delay would be 40 ms and is cut to 35.
  cloud::BackoffPolicy policy{milliseconds(10), milliseconds(35)};
  EXPECT_EQ(cloud::BackoffDelay(1, policy), milliseconds(10));
  EXPECT_EQ(cloud::BackoffDelay(2, policy), milliseconds(20));
  EXPECT_EQ(cloud::BackoffDelay(3, policy), milliseconds(35));
}

TEST(BackoffDelayTest, NeverShrinksAsFailuresGrow) {
  for (int n = 1; n < 40; ++n) EXPECT_LE(cloud::BackoffDelay(n), cloud::BackoffDelay(n + 1)) << n;
}

}  // namespace

}  // namespace cloud_test
