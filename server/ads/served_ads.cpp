/*
 * Remembers served ads for a limited time and decides which reported events count. The map holds
 * the entries and order_ their ids, oldest first; both change together under the mutex. Serving
 * and taking each begin by dropping old entries, so no timer is needed.
 */
#include "server/ads/served_ads.h"

namespace vorkan::server {

ServedAds::ServedAds(Clock::duration lifetime, std::size_t capacity) : lifetime_(lifetime), capacity_(capacity) {}

void ServedAds::forget_expired(Clock::time_point now, std::size_t most) {
  while (!order_.empty()) {
    auto it = ads_.find(order_.front());
    // Entries are queued in serving order, so the first one still fresh ends the sweep, unless the
    // map is over `most`; then the oldest go even if fresh.
    if (ads_.size() <= most && it != ads_.end() && now - it->second.served_at < lifetime_) return;
    if (it != ads_.end()) ads_.erase(it);
    order_.pop_front();
  }
}

void ServedAds::serve(const std::string& id, Served served, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Leaves room for the new ad, so the map stays within the capacity, which must be at least 1.
  forget_expired(now, capacity_ - 1);
  // An id already present keeps its first entry and is not queued twice.
  if (ads_.emplace(id, Entry{std::move(served), now, {}}).second) order_.push_back(id);
}

std::optional<AdEventRefusal> ServedAds::take(const std::string& id, std::string_view unit, std::string_view format,
                                              AdCount event, double amount, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  forget_expired(now, capacity_);
  auto it = ads_.find(id);
  if (it == ads_.end()) return AdEventRefusal{404, "No such ad was served, or it has expired."};
  Entry& entry = it->second;
  if (entry.served.unit != unit || entry.served.format != format)
    return AdEventRefusal{400, "The ad was served for another unit or format."};
  const auto kind = static_cast<std::size_t>(event);
  if (entry.reported.test(kind)) return AdEventRefusal{409, "This event of the ad was already reported."};
  // A close is still accepted for such an ad.
  if (entry.served.fails_to_show && (event == AdCount::Impression || event == AdCount::Click || event == AdCount::Reward))
    return AdEventRefusal{409, "The ad failed to show."};
  if (event == AdCount::Reward) {
    if (!entry.served.reward) return AdEventRefusal{400, "The ad pays no reward."};
    if (!entry.reported.test(static_cast<std::size_t>(AdCount::Impression)))
      return AdEventRefusal{409, "A reward comes only after the ad's impression."};
    if (amount != *entry.served.reward) return AdEventRefusal{400, "The reward amount is not the ad's."};
  }
  // Set after all checks, so a refused event uses nothing up: a reward sent too early can be sent
  // again after the impression.
  entry.reported.set(kind);
  return std::nullopt;
}

}  // namespace vorkan::server
