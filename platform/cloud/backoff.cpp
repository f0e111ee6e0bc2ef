/*
 * Doubles the first pause once per failure after the first, then caps it: by default 3 failures
 * give 200 ms, 7 give 2000.
 */
#include "platform/cloud/backoff.h"

#include <algorithm>

namespace cloud {

std::chrono::milliseconds BackoffDelay(int failures, const BackoffPolicy& policy) {
  if (failures <= 0) return std::chrono::milliseconds(0);
  std::chrono::milliseconds delay = policy.first;
  for (int i = 1; i < failures && delay < policy.most; ++i) delay *= 2;
  return std::min(delay, policy.most);
}

}  // namespace cloud
