#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorkan::server {

// Counters and histograms shown by GET /metrics in Prometheus text form.
// Request metrics live in per-thread shards so the hot path touches no shared
// cache line; the endpoints are the router's routes, set once before the
// first request.
class Metrics {
 public:
  // Latency bucket bounds in seconds, and batch-size bucket bounds.
  static constexpr std::array<double, 12> kLatencyBounds{0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005,
                                                          0.01,   0.025,   0.05,   0.1,   0.5,    1.0};
  static constexpr std::array<double, 9> kBatchBounds{1, 2, 4, 8, 16, 32, 64, 128, 256};

  using LatencyBuckets = std::array<std::uint64_t, kLatencyBounds.size() + 1>;
  // Every endpoint's requests so far, for a sampler.
  struct RequestTotals {
    std::uint64_t requests = 0;
    std::uint64_t errors = 0;  // answered 5xx
    LatencyBuckets latency{};
    std::int64_t connections = 0;  // open now
  };

  Metrics();
  ~Metrics();

  // Sets the request endpoints, each "METHOD label" ("PUT /db/*"), before the
  // first request is counted; endpoint i of record_request is endpoints[i],
  // and endpoints.size() is "other" (requests that matched no route).
  void set_endpoints(std::vector<std::string> endpoints);
  // Counts one answered request of an endpoint with its status and latency.
  void record_request(std::size_t endpoint, unsigned status, double seconds);
  // Counts one committed write batch of the document store.
  void record_commit(std::size_t batch_size, double seconds);
  // Counts one failed commit.
  void record_commit_failure();
  // Counts one stored analytics event by name (names beyond a fixed number are pooled as "other").
  void record_event(std::string_view name);
  // Tracks open connections.
  void connection_opened();
  void connection_closed();

  // Adds a section of another module's own metrics to the exposition.
  void add_section(std::function<std::string()> render);

  // The request counts summed over every endpoint and shard.
  RequestTotals totals() const;

  // The Prometheus text exposition of everything above.
  std::string render() const;

 private:
  struct Shard;
  Shard& shard();
  // The Prometheus labels of endpoint i: endpoint="/db/*",method="PUT".
  std::string selector(std::size_t i) const;
  std::vector<std::string> labels_;
  std::vector<std::unique_ptr<Shard>> shards_;
  std::atomic<std::uint64_t> commits_{0}, commit_failures_{0}, committed_writes_{0};
  std::array<std::atomic<std::uint64_t>, kBatchBounds.size() + 1> batch_buckets_{};
  std::atomic<double> commit_seconds_{0};
  std::atomic<std::int64_t> open_connections_{0};
  mutable std::mutex events_mutex_;
  std::unordered_map<std::string, std::uint64_t> events_;
  std::vector<std::function<std::string()>> sections_;
};

}  // namespace vorkan::server
