/*
 * Checks how a bounded queue hands out batches by weight and how it shuts down. Closing stops
 * outside pushes, but a hold keeps consumers waiting, because held work may still push from
 * inside.
 */
#include "server/store/work_queue.h"

#include <gtest/gtest.h>

#include <future>

namespace vorkan::server {
namespace {

std::size_t weight_of(int item) { return static_cast<std::size_t>(item); }

TEST(WorkQueue, TakesTheOldestWithinTheWeightAndAlwaysAtLeastOne) {
  // The limit counts items, not weight: 5, 1 and 2 fit, a fourth item does not.
  WorkQueue<int> queue(3);
  EXPECT_TRUE(queue.push(5));
  EXPECT_TRUE(queue.push(1));
  EXPECT_TRUE(queue.push(2));
  EXPECT_FALSE(queue.push(1)) << "past its limit";
  std::deque<int> taken;
  ASSERT_TRUE(queue.take(taken, 4, weight_of));
  EXPECT_EQ(taken, std::deque<int>({5})) << "the first goes whatever its weight";
  taken.clear();
  // Weight 0 means no limit, so both remaining items come out together.
  ASSERT_TRUE(queue.take(taken, 0, weight_of));
  EXPECT_EQ(taken, std::deque<int>({1, 2}));
}

TEST(WorkQueue, ClosedQueueEndsOnlyOnceEmptyAndReleased) {
  WorkQueue<int> queue;
  queue.push(1);
  queue.hold();
  EXPECT_TRUE(queue.close());
  EXPECT_FALSE(queue.close());
  EXPECT_FALSE(queue.push(2)) << "closed to outside work";
  std::deque<int> taken;
  ASSERT_TRUE(queue.take(taken, 0, weight_of));
  // Held: the consumer waits for what the held work may still queue.
  auto next = std::async(std::launch::async, [&] {
    std::deque<int> more;
    return queue.take(more, 0, weight_of) ? more.front() : -1;
  });
  // The timeout shows that take is blocked, not ended, while the hold lasts.
  EXPECT_EQ(next.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  EXPECT_TRUE(queue.push(3, /*from_inside=*/true));
  EXPECT_EQ(next.get(), 3);
  queue.release();
  EXPECT_FALSE(queue.take(taken, 0, weight_of));
}

}  // namespace
}  // namespace vorkan::server
