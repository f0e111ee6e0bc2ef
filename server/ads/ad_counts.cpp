/*
 * Tallies ad requests and reported events in a table keyed by unit and format, and writes it out
 * as Prometheus text or as JSON. One mutex guards the table: add() updates a row under it and,
 * still holding it, passes the count on to the shared store when one is set. The JSON writer takes
 * a table as its argument, so totals read from a shared store go out in the same shape as this
 * server's own.
 */
#include "server/ads/ad_counts.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace vorkan::server {
namespace {

// Indexed by the value of AdCount, so the order here must match the enum; a swapped pair would
// mislabel both the metrics and the stats.
constexpr std::array<std::string_view, kAdCountKinds> kNames{"request", "fill",  "no_fill", "impression",
                                                             "click",   "close", "reward"};

// A label value with quotes, backslashes and line breaks escaped.
std::string label(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      // The raw line break must not follow its escape, or it would cut the metrics line in two.
      continue;
    }
    out += c;
  }
  return out;
}

std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

}  // namespace

std::string_view ad_count_name(AdCount count) { return kNames[static_cast<std::size_t>(count)]; }

bool ad_event_count(std::string_view event, AdCount* count) {
  // Just these four can be reported from outside; "request", "fill" and "no_fill" give false and
  // leave `count` untouched.
  for (AdCount c : {AdCount::Impression, AdCount::Click, AdCount::Close, AdCount::Reward}) {
    if (event == ad_count_name(c)) {
      *count = c;
      return true;
    }
  }
  return false;
}

void AdCounts::add(std::string_view unit, std::string_view format, AdCount count, double reward_amount) {
  std::lock_guard lock(mutex_);
  auto key = std::make_pair(std::string(unit), std::string(format));
  auto it = rows_.find(key);
  if (it == rows_.end()) {
    // With 256 rows present, a new pair ("shop", "banner") is counted under ("other", "banner");
    // past the cap the table grows by one row per new format at most.
    if (rows_.size() >= kMostUnits) key.first = "other";
    it = rows_.try_emplace(std::move(key)).first;
  }
  ++it->second.counts[static_cast<std::size_t>(count)];
  it->second.reward_amount += reward_amount;
  // Sends the key as pooled above. The mutex is still held, so the shared add must not call back
  // into this object.
  if (shared_) shared_->add(it->first.first, it->first.second, count, reward_amount);
}

std::string AdCounts::render_metrics() const {
  std::string out =
      "# HELP vorkan_ads_events_total Ad requests, fills, no-fills and reported ad events by unit and format.\n"
      "# TYPE vorkan_ads_events_total counter\n";
  // Collected apart because the Prometheus format wants all lines of one metric together, while
  // the loop meets both metrics row by row.
  std::string amounts =
      "# HELP vorkan_ads_reward_amount_total Reward amounts reported by unit and format.\n"
      "# TYPE vorkan_ads_reward_amount_total counter\n";
  std::lock_guard lock(mutex_);
  for (const auto& [key, row] : rows_) {
    std::string labels = "unit=\"" + label(key.first) + "\",format=\"" + label(key.second) + "\"";
    for (std::size_t i = 0; i < kAdCountKinds; ++i)
      if (row.counts[i])
        out += "vorkan_ads_events_total{" + labels + ",event=\"" + std::string(kNames[i]) + "\"} " +
               std::to_string(row.counts[i]) + "\n";
    if (row.reward_amount != 0)
      amounts += "vorkan_ads_reward_amount_total{" + labels + "} " + number(row.reward_amount) + "\n";
  }
  return out + amounts;
}

std::string AdCounts::render_stats() const {
  std::lock_guard lock(mutex_);
  return render_ad_stats(rows_);
}

AdCountTable AdCounts::table() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

std::string render_ad_stats(const AdCountTable& rows) {
  nlohmann::json units = nlohmann::json::array();
  for (const auto& [key, row] : rows) {
    nlohmann::json u = {{"unit", key.first}, {"format", key.second}};
    for (std::size_t i = 0; i < kAdCountKinds; ++i) u[std::string(kNames[i])] = row.counts[i];
    u["reward_amount"] = row.reward_amount;
    units.push_back(std::move(u));
  }
  return nlohmann::json{{"units", std::move(units)}}.dump();
}

}  // namespace vorkan::server
