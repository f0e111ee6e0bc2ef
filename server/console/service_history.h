#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "server/metrics/metrics.h"

namespace vorkan::server {

// The server's health and its ads over the last hour, sampled every few
// seconds into ring buffers: requests per second, p50 and p99 latency, the
// share of 5xx replies and the open connections of the public port, and the
// ad fill rate. Each sample is the change since the one before.
class ServiceHistory {
 public:
  // What one sample reads: the request totals and the ad requests and fills so far.
  struct Readings {
    Metrics::RequestTotals requests;
    std::uint64_t ad_requests = 0;
    std::uint64_t ad_fills = 0;
  };
  struct Sample {
    std::int64_t time = 0;  // unix seconds
    double rps = 0;
    double p50_ms = 0;
    double p99_ms = 0;
    double error_rate = 0;
    std::int64_t connections = 0;
    std::optional<double> fill_rate;  // none without ad requests
  };

  static constexpr std::chrono::seconds kInterval{10};
  static constexpr std::size_t kSamples = 360;  // one hour

  // read: the current readings; now: unix seconds.
  ServiceHistory(std::function<Readings()> read, std::function<std::int64_t()> now);
  ~ServiceHistory();

  // Samples on a thread of its own every interval until stop().
  void start(std::chrono::milliseconds interval = kInterval);
  void stop();
  // Takes one sample now (the thread's step).
  void sample();

  // {"t":[…],"rps":[…],"p50_ms":[…],"p99_ms":[…],"error_rate":[…],"connections":[…]}
  std::string health_series() const;
  // {"t":[…],"fill_rate":[…]}
  std::string fill_series() const;

 private:
  std::function<Readings()> read_;
  std::function<std::int64_t()> now_;
  mutable std::mutex mutex_;
  std::optional<Readings> last_;
  std::int64_t last_time_ = 0;
  std::deque<Sample> samples_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

// The latency (ms) under which a share q of the counted requests lie, from
// histogram bucket counts over Metrics::kLatencyBounds (the upper bound of
// the bucket it falls in; the last bound for the overflow bucket).
double latency_quantile_ms(const Metrics::LatencyBuckets& buckets, double q);

}  // namespace vorkan::server
