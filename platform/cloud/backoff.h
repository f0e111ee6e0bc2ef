#pragma once
// How long to hold back connection attempts to a server that could not be
// reached: nothing before the first failure, then 50 ms doubling with each
// further failure up to 2 s. A reply of any kind resets the count.

#include <chrono>

namespace cloud {

struct BackoffPolicy {
  std::chrono::milliseconds first{50};
  std::chrono::milliseconds most{2000};
};

// The pause before the next attempt after `failures` failed attempts in a row.
std::chrono::milliseconds BackoffDelay(int failures, const BackoffPolicy& policy = {});

}  // namespace cloud
