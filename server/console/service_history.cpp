/*
 * Turns running totals into a history of rates. sample() reads the totals, subtracts the previous
 * readings and appends the result to a bounded queue; a background thread calls it at each
 * interval, and the two series methods write the queue out as JSON columns. One mutex guards the
 * queue, the previous readings and the stop flag.
 */
#include "server/console/service_history.h"

#include <nlohmann/json.hpp>

namespace vorkan::server {

// With counts 3, 0, 1 and q 0.5, wanted is 2 and the first bucket reaches it; with q 0.99, wanted
// is 3.96 and only the third does. No requests at all give 0.
double latency_quantile_ms(const Metrics::LatencyBuckets& buckets, double q) {
  std::uint64_t total = 0;
  for (auto count : buckets) total += count;
  if (total == 0) return 0;
  const double wanted = q * static_cast<double>(total);
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < buckets.size(); ++i) {
    seen += buckets[i];
    if (static_cast<double>(seen) >= wanted && buckets[i] > 0)
      return 1000.0 * Metrics::kLatencyBounds[std::min(i, Metrics::kLatencyBounds.size() - 1)];
  }
  return 1000.0 * Metrics::kLatencyBounds.back();
}

ServiceHistory::ServiceHistory(std::function<Readings()> read, std::function<std::int64_t()> now)
    : read_(std::move(read)), now_(std::move(now)) {}

ServiceHistory::~ServiceHistory() { stop(); }

void ServiceHistory::start(std::chrono::milliseconds interval) {
  sample();  // the baseline the first change is taken against
  thread_ = std::thread([this, interval] {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, interval, [this] { return stopping_; })) {
      // sample() locks the same mutex, so holding it across the call would deadlock.
      lock.unlock();
      sample();
      lock.lock();
    }
  });
}

void ServiceHistory::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joins after the lock is released, since the thread needs it to see the flag and end. The
  // joinable test lets the destructor call stop() a second time.
  if (thread_.joinable()) thread_.join();
}

void ServiceHistory::sample() {
  const Readings now = read_();
  const std::int64_t time = now_();
  std::lock_guard lock(mutex_);
  Sample s;
  s.time = time;
  s.connections = now.requests.connections;
  if (last_) {
    const Readings& before = *last_;
    // At least one second, so two samples within the same second do not divide by zero. 50
    // requests over 10 seconds give 5 per second.
    const double span = std::max<double>(1, static_cast<double>(time - last_time_));
    const auto requests = now.requests.requests - before.requests.requests;
    Metrics::LatencyBuckets latency{};
    for (std::size_t i = 0; i < latency.size(); ++i) latency[i] = now.requests.latency[i] - before.requests.latency[i];
    s.rps = static_cast<double>(requests) / span;
    s.p50_ms = latency_quantile_ms(latency, 0.5);
    s.p99_ms = latency_quantile_ms(latency, 0.99);
    s.error_rate = requests ? static_cast<double>(now.requests.errors - before.requests.errors) / requests : 0;
    const auto ad_requests = now.ad_requests - before.ad_requests;
    if (ad_requests) s.fill_rate = static_cast<double>(now.ad_fills - before.ad_fills) / ad_requests;
    samples_.push_back(s);
    if (samples_.size() > kSamples) samples_.pop_front();
  }
  last_ = now;
  last_time_ = time;
}

std::string ServiceHistory::health_series() const {
  nlohmann::json t = nlohmann::json::array(), rps = t, p50 = t, p99 = t, errors = t, connections = t;
  std::lock_guard lock(mutex_);
  for (const auto& s : samples_) {
    t.push_back(s.time);
    rps.push_back(s.rps);
    p50.push_back(s.p50_ms);
    p99.push_back(s.p99_ms);
    errors.push_back(s.error_rate);
    connections.push_back(s.connections);
  }
  return nlohmann::json{{"t", t}, {"rps", rps}, {"p50_ms", p50}, {"p99_ms", p99}, {"error_rate", errors},
                        {"connections", connections}}
      .dump();
}

std::string ServiceHistory::fill_series() const {
  nlohmann::json t = nlohmann::json::array(), fill = t;
  std::lock_guard lock(mutex_);
  for (const auto& s : samples_) {
    t.push_back(s.time);
    // A sample without ad requests is written as null, which keeps this column in step with t.
    fill.push_back(s.fill_rate ? nlohmann::json(*s.fill_rate) : nlohmann::json(nullptr));
  }
  return nlohmann::json{{"t", t}, {"fill_rate", fill}}.dump();
}

}  // namespace vorkan::server
