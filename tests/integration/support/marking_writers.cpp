#include "tests/integration/support/marking_writers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/integration/support/http_client.h"

namespace integration_test {

MarkingOutcome mark_concurrently(const std::vector<std::string>& servers, const std::string& path,
                                 const std::string& authorization, int writers) {
  const int max_attempts = 16 * writers;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  std::atomic<int> conflicts{0}, unexpected{0}, gave_up{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&, w] {
      HttpClient client(servers[static_cast<std::size_t>(w) % servers.size()]);
      for (int attempt = 0;; ++attempt) {
        if (attempt == max_attempts || std::chrono::steady_clock::now() > deadline) {
          ++gave_up;
          return;
        }
        auto read = client.get(path, authorization);
        auto record = read.json();
        const auto version = read.header("etag");
        if (read.status != 200 || !record.is_object() || !version) {
          ++unexpected;
          return;
        }
        record["Marks"].push_back(w);
        auto put = client.put(path, record.dump(), authorization, {"If-Match: " + *version});
        if (put.status == 200) return;
        if (put.status != 412) {
          ++unexpected;
          return;
        }
        ++conflicts;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  return {conflicts.load(), unexpected.load(), gave_up.load()};
}

std::vector<int> stored_marks(HttpClient& http, const std::string& path, const std::string& authorization) {
  auto marks = http.get(path, authorization).json()["Marks"];
  std::vector<int> numbers;
  if (!marks.is_array()) return numbers;
  for (const auto& mark : marks) {
    if (!mark.is_number_integer()) return {};
    numbers.push_back(mark.get<int>());
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::vector<int> every_mark(int writers) {
  std::vector<int> numbers(static_cast<std::size_t>(writers));
  for (int w = 0; w < writers; ++w) numbers[static_cast<std::size_t>(w)] = w;
  return numbers;
}

}  // namespace integration_test
