/*
 * Gathers counts from many threads and renders them as Prometheus text. Request figures go to a
 * shard chosen per thread and are summed only when read; commit and connection figures are single
 * atomics, and event counts sit in a map under a mutex. Recording is relaxed, so a reader during
 * traffic may see one part of a request's update without the rest. Labels, shards and sections
 * change without a lock, so set_endpoints() and add_section() must finish before other threads
 * record or render.
 */
#include "server/metrics/metrics.h"

#include <algorithm>
#include <cstdio>

namespace vorkan::server {
namespace {

// With more threads than shards some threads share one, which stays correct because its cells are
// atomic.
constexpr std::size_t kShards = 32;
// Names come from clients, so this bounds the map and the number of exported series.
constexpr std::size_t kMaxEventNames = 1000;
constexpr std::array<const char*, 5> kStatusClasses{"1xx", "2xx", "3xx", "4xx", "5xx"};

std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// The first bound not below the value wins, so bounds are inclusive, as "le" demands: 0.0005 s
// gives index 2, 0.0006 s index 3, and 2 s index 12, the extra bucket past the last bound.
std::size_t bucket_of(double value, const auto& bounds) {
  return static_cast<std::size_t>(std::lower_bound(bounds.begin(), bounds.end(), value) - bounds.begin());
}

}  // namespace

struct alignas(64) Metrics::Shard {
  struct Endpoint {
    std::array<std::atomic<std::uint64_t>, kStatusClasses.size()> by_class{};
    std::array<std::atomic<std::uint64_t>, kLatencyBounds.size() + 1> buckets{};
    std::atomic<double> seconds{0};
  };
  // Builds the endpoints in place: atomics can't be copied or moved, so this vector can't grow
  // later and new endpoints need new shards.
  explicit Shard(std::size_t n) : endpoints(n) {}
  std::vector<Endpoint> endpoints;
};

// Starts with "other" alone, so that requests can be counted even before any routes are set.
Metrics::Metrics() { set_endpoints({}); }

void Metrics::set_endpoints(std::vector<std::string> endpoints) {
  labels_ = std::move(endpoints);
  // Last place gives "other" the index that Router::unrouted() returns, the number of routes.
  labels_.push_back("other");
  // Drops all request counts so far, and would leave a thread that is still recording with a
  // dangling shard.
  shards_.clear();
  for (std::size_t i = 0; i < kShards; ++i) shards_.push_back(std::make_unique<Shard>(labels_.size()));
}

// Defined here because deleting a Shard needs its complete type.
Metrics::~Metrics() = default;

Metrics::Shard& Metrics::shard() {
  // Both variables are shared by all Metrics objects, which works because each has kShards shards.
  // The 33rd thread draws 32 and so gets shard 0 again.
  static std::atomic<std::size_t> next{0};
  thread_local std::size_t mine = next.fetch_add(1) % kShards;
  return *shards_[mine];
}

std::string Metrics::selector(std::size_t i) const {
  std::string_view label = labels_[i];
  // "other" has no space and so gets no method label.
  auto space = label.find(' ');
  if (space == std::string_view::npos) return "endpoint=\"" + std::string(label) + "\"";
  return "endpoint=\"" + std::string(label.substr(space + 1)) + "\",method=\"" + std::string(label.substr(0, space)) +
         "\"";
}

void Metrics::record_request(std::size_t endpoint, unsigned status, double seconds) {
  // An index past the end counts as "other".
  auto& e = shard().endpoints[std::min(endpoint, labels_.size() - 1)];
  // 404 gives 4 - 1 = 3, "4xx". The max comes before the subtraction so that a status below 100
  // lands in "1xx" instead of wrapping around; 600 and above land in "5xx".
  std::size_t cls = std::min<std::size_t>(std::max(status / 100, 1u) - 1, kStatusClasses.size() - 1);
  e.by_class[cls].fetch_add(1, std::memory_order_relaxed);
  e.buckets[bucket_of(seconds, kLatencyBounds)].fetch_add(1, std::memory_order_relaxed);
  e.seconds.fetch_add(seconds, std::memory_order_relaxed);
}

void Metrics::record_commit(std::size_t batch_size, double seconds) {
  commits_.fetch_add(1, std::memory_order_relaxed);
  committed_writes_.fetch_add(batch_size, std::memory_order_relaxed);
  batch_buckets_[bucket_of(static_cast<double>(batch_size), kBatchBounds)].fetch_add(1, std::memory_order_relaxed);
  commit_seconds_.fetch_add(seconds, std::memory_order_relaxed);
}

void Metrics::record_commit_failure() { commit_failures_.fetch_add(1, std::memory_order_relaxed); }

void Metrics::record_event(std::string_view name) {
  std::lock_guard lock(events_mutex_);
  auto it = events_.find(std::string(name));
  if (it != events_.end()) {
    ++it->second;
  } else if (events_.size() < kMaxEventNames) {
    events_.emplace(std::string(name), 1);
  } else {
    // This entry may come on top of the limit, so the map can hold kMaxEventNames + 1 names. A
    // client's own event called "other" shares it.
    ++events_["other"];
  }
}

void Metrics::connection_opened() { open_connections_.fetch_add(1, std::memory_order_relaxed); }
void Metrics::connection_closed() { open_connections_.fetch_sub(1, std::memory_order_relaxed); }

void Metrics::add_section(std::function<std::string()> render) { sections_.push_back(std::move(render)); }

Metrics::RequestTotals Metrics::totals() const {
  RequestTotals totals;
  for (const auto& shard : shards_) {
    for (const auto& e : shard->endpoints) {
      for (const auto& count : e.by_class) totals.requests += count.load(std::memory_order_relaxed);
      // The last class is 5xx. The latency buckets below are summed as stored, each with its own
      // count, not cumulative as in render().
      totals.errors += e.by_class.back().load(std::memory_order_relaxed);
      for (std::size_t i = 0; i < totals.latency.size(); ++i)
        totals.latency[i] += e.buckets[i].load(std::memory_order_relaxed);
    }
  }
  totals.connections = open_connections_.load(std::memory_order_relaxed);
  return totals;
}

std::string Metrics::render() const {
  std::string out;
  out += "# HELP vorkan_http_requests_total Answered HTTP requests by endpoint, method and status class.\n";
  out += "# TYPE vorkan_http_requests_total counter\n";
  // Built aside because the text format wants all lines of one metric together, while the loop
  // goes endpoint by endpoint.
  std::string hist = "# HELP vorkan_http_request_duration_seconds Time from reading a request to its reply.\n"
                     "# TYPE vorkan_http_request_duration_seconds histogram\n";
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    const std::string labels = selector(i);
    std::array<std::uint64_t, kStatusClasses.size()> classes{};
    std::array<std::uint64_t, kLatencyBounds.size() + 1> buckets{};
    double seconds = 0;
    for (const auto& s : shards_) {
      const auto& e = s->endpoints[i];
      for (std::size_t c = 0; c < classes.size(); ++c) classes[c] += e.by_class[c].load(std::memory_order_relaxed);
      for (std::size_t b = 0; b < buckets.size(); ++b) buckets[b] += e.buckets[b].load(std::memory_order_relaxed);
      seconds += e.seconds.load(std::memory_order_relaxed);
    }
    std::uint64_t total = 0;
    for (std::size_t c = 0; c < classes.size(); ++c) {
      total += classes[c];
      // Classes without requests are left out, but the histogram is written for every endpoint,
      // even at zero.
      if (classes[c] == 0) continue;
      out += "vorkan_http_requests_total{" + labels + ",status=\"" + kStatusClasses[c] + "\"} " +
             std::to_string(classes[c]) + "\n";
    }
    // Each "le" line counts everything up to its bound: buckets of 2, 3 and 0 are written as 2, 5
    // and 5.
    std::uint64_t cumulative = 0;
    for (std::size_t b = 0; b < kLatencyBounds.size(); ++b) {
      cumulative += buckets[b];
      hist += "vorkan_http_request_duration_seconds_bucket{" + labels + ",le=\"" +
              number(kLatencyBounds[b]) + "\"} " + std::to_string(cumulative) + "\n";
    }
    // Each request adds one to a class and one to a bucket, so the class total also serves as the
    // count of all buckets.
    hist += "vorkan_http_request_duration_seconds_bucket{" + labels + ",le=\"+Inf\"} " +
            std::to_string(total) + "\n";
    hist += "vorkan_http_request_duration_seconds_sum{" + labels + "} " + number(seconds) + "\n";
    hist += "vorkan_http_request_duration_seconds_count{" + labels + "} " + std::to_string(total) + "\n";
  }
  out += hist;
  out += "# HELP vorkan_store_commits_total Durable commits (syncs of the write-ahead log that answered writes).\n# TYPE vorkan_store_commits_total counter\n";
  out += "vorkan_store_commits_total " + std::to_string(commits_.load()) + "\n";
  out += "# HELP vorkan_store_commit_failures_total Failed write batches.\n"
         "# TYPE vorkan_store_commit_failures_total counter\n";
  out += "vorkan_store_commit_failures_total " + std::to_string(commit_failures_.load()) + "\n";
  out += "# HELP vorkan_store_batch_size Writes made durable per sync.\n# TYPE vorkan_store_batch_size histogram\n";
  std::uint64_t cumulative = 0;
  for (std::size_t b = 0; b < kBatchBounds.size(); ++b) {
    cumulative += batch_buckets_[b].load();
    out += "vorkan_store_batch_size_bucket{le=\"" + number(kBatchBounds[b]) + "\"} " + std::to_string(cumulative) + "\n";
  }
  // A commit adds one to exactly one batch bucket, so the number of commits is the +Inf value as
  // well as the count.
  out += "vorkan_store_batch_size_bucket{le=\"+Inf\"} " + std::to_string(commits_.load()) + "\n";
  out += "vorkan_store_batch_size_sum " + std::to_string(committed_writes_.load()) + "\n";
  out += "vorkan_store_batch_size_count " + std::to_string(commits_.load()) + "\n";
  out += "# HELP vorkan_store_commit_seconds_total Time spent syncing the write-ahead log.\n"
         "# TYPE vorkan_store_commit_seconds_total counter\n";
  out += "vorkan_store_commit_seconds_total " + number(commit_seconds_.load()) + "\n";
  out += "# HELP vorkan_open_connections Open client connections.\n# TYPE vorkan_open_connections gauge\n";
  out += "vorkan_open_connections " + std::to_string(open_connections_.load()) + "\n";
  out += "# HELP vorkan_analytics_events_total Stored analytics events by name.\n"
         "# TYPE vorkan_analytics_events_total counter\n";
  // Held until the return, so also while the sections run: a section must not call record_event()
  // or render() on this object, as the mutex is not recursive.
  std::lock_guard lock(events_mutex_);
  // The hash map has no fixed order; a sorted copy keeps the lines in the same order from one
  // scrape to the next.
  std::vector<std::pair<std::string, std::uint64_t>> events(events_.begin(), events_.end());
  std::sort(events.begin(), events.end());
  for (const auto& [name, count] : events)
    out += "vorkan_analytics_events_total{name=\"" + name + "\"} " + std::to_string(count) + "\n";
  // Each section is called anew per scrape and its text is appended as it is, so it must bring its
  // own HELP and TYPE lines and its final newline.
  for (const auto& section : sections_) out += section();
  return out;
}

}  // namespace vorkan::server
