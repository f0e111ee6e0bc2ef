#pragma once
// The ads the service has served and the events reported for each: an event
// counts only for an ad that was served, for the unit and format it was
// served for, each kind at most once, and a reward only after the ad's
// impression, with the ad's own amount.

#include <bitset>
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/ads/ad_counts.h"

namespace vorkan::server {

// A refused event: the HTTP status and the message for the client.
struct AdEventRefusal {
  int status;
  const char* message;
};

class ServedAds {
 public:
  using Clock = std::chrono::steady_clock;

  // What is kept of one served ad.
  struct Served {
    std::string unit;
    std::string format;
    std::optional<double> reward;  // rewarded formats: the amount the ad pays
    bool fails_to_show = false;    // the fill carries a show error: it is never shown
  };

  // An ad's events are taken for `lifetime` after it was served; at most
  // `capacity` ads are kept, the oldest going first (capacity at least 1).
  ServedAds(Clock::duration lifetime, std::size_t capacity);

  // Keeps a served ad under its id.
  void serve(const std::string& id, Served served, Clock::time_point now = Clock::now());
  // Takes one reported event of an ad, or says why it does not count. A
  // taken event is never taken again for that ad.
  std::optional<AdEventRefusal> take(const std::string& id, std::string_view unit, std::string_view format,
                                     AdCount event, double amount, Clock::time_point now = Clock::now());

 private:
  struct Entry {
    Served served;
    Clock::time_point served_at;
    std::bitset<kAdCountKinds> reported;
  };
  // Drops the expired ads, and the oldest while more than `most` are kept.
  void forget_expired(Clock::time_point now, std::size_t most);

  const Clock::duration lifetime_;
  const std::size_t capacity_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> ads_;
  std::deque<std::string> order_;  // ids in the order they were served
};

}  // namespace vorkan::server
