#pragma once
// Counts of the ad service per ad unit and format: requests, fills and
// no-fills, and the events the game reports (impression, click, close,
// reward with its amount). Kept in memory for the life of the process.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vorkan::server {

enum class AdCount { Request, Fill, NoFill, Impression, Click, Close, Reward };
inline constexpr std::size_t kAdCountKinds = 7;

// The name of a count in the metrics and the stats ("no_fill", ...).
std::string_view ad_count_name(AdCount count);
// The count an event name reports ("impression", "click", "close", "reward"); false for others.
bool ad_event_count(std::string_view event, AdCount* count);

// The counts of one unit and format.
struct AdCountRow {
  std::array<std::uint64_t, kAdCountKinds> counts{};
  double reward_amount = 0;
};
using AdCountTable = std::map<std::pair<std::string, std::string>, AdCountRow>;

// {"units":[{"unit","format","request","fill","no_fill","impression","click","close","reward","reward_amount"}]}
std::string render_ad_stats(const AdCountTable& rows);

// Counts kept for every server of a shared store, which each server's
// AdCounts adds to.
class SharedAdCounts {
 public:
  virtual ~SharedAdCounts() = default;
  virtual void add(const std::string& unit, const std::string& format, AdCount count, double reward_amount) = 0;
  // Every server's counts; nullopt when they cannot be read (logged).
  virtual std::optional<AdCountTable> totals() = 0;
};

class AdCounts {
 public:
  // Distinct unit and format pairs kept apart; further pairs are pooled under the unit "other".
  static constexpr std::size_t kMostUnits = 256;

  void add(std::string_view unit, std::string_view format, AdCount count, double reward_amount = 0);

  // Prometheus lines: vorkan_ads_events_total{unit,format,event} and
  // vorkan_ads_reward_amount_total{unit,format}.
  std::string render_metrics() const;
  // {"units":[{"unit","format","request","fill","no_fill","impression","click","close","reward","reward_amount"}]}
  std::string render_stats() const;

  // This server's counts.
  AdCountTable table() const;

  // Also adds every count to `shared` from now on (the metrics stay this
  // server's own); null: none.
  void share_with(SharedAdCounts* shared) { shared_ = shared; }
  SharedAdCounts* shared() const { return shared_; }

 private:
  mutable std::mutex mutex_;
  AdCountTable rows_;
  SharedAdCounts* shared_ = nullptr;
};

}  // namespace vorkan::server
