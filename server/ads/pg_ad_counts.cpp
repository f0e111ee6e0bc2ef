/*
 * Keeps the ad counts of all servers in one database table with a row per unit, format and event.
 * Adding queues an upsert on the writer and returns without waiting for the commit; reading
 * borrows a connection and folds the rows back into the in-memory table form. Failures on either
 * path are logged and do not reach the caller as exceptions from the query.
 */
#include "server/ads/pg_ad_counts.h"

#include <cstdio>

#include "server/log/log.h"

namespace vorkan::server {
namespace {

// The first count of a key inserts 1 and later ones add to the stored row inside the database, so
// servers counting at once do not overwrite each other.
constexpr PgStatement kAdd{"ad_count_add",
                           "INSERT INTO ad_counts(unit, format, event, count, reward_amount) VALUES($1, $2, $3, 1, $4) "
                           "ON CONFLICT (unit, format, event) DO UPDATE SET count = ad_counts.count + 1, "
                           "reward_amount = ad_counts.reward_amount + excluded.reward_amount"};
constexpr PgStatement kTotals{"ad_count_totals",
                              "SELECT unit, format, event, count, reward_amount::text FROM ad_counts"};

}  // namespace

void PgAdCounts::add(const std::string& unit, const std::string& format, AdCount count, double reward_amount) {
  char amount[32];
  // Seventeen significant digits bring a double back exactly.
  std::snprintf(amount, sizeof amount, "%.17g", reward_amount);
  // A count that cannot be stored is lost from the totals (this server's
  // metrics still have it); the ad request itself goes on.
  auto write = PgWriter::command_write(PgCommand(kAdd, {unit, format, ad_count_name(count), amount}),
                                       [](bool committed) {
                                         if (!committed) log_failure("ad_count_not_stored", {});
                                       });
  if (!writer_.submit(std::move(write))) log_failure("ad_count_not_stored", {{"reason", "the writer is full"}});
}

std::optional<AdCountTable> PgAdCounts::totals() {
  try {
    auto db = readers_.borrow();
    PgResult rows = db->run(kTotals);
    AdCountTable table;
    for (int r = 0; r < rows.rows(); ++r) {
      // Up to seven database rows, one per event, meet in this one entry, created zeroed by the
      // first.
      AdCountRow& row = table[{rows.text(r, 0), rows.text(r, 1)}];
      const std::string event = rows.text(r, 2);
      for (std::size_t kind = 0; kind < kAdCountKinds; ++kind)
        if (ad_count_name(static_cast<AdCount>(kind)) == event)
          row.counts[kind] = static_cast<std::uint64_t>(rows.integer(r, 3));
      row.reward_amount += std::stod(rows.text(r, 4));
    }
    return table;
  } catch (const std::exception& e) {
    log_failure("ad_counts_read_failed", {{"error", e.what()}});
    return std::nullopt;
  }
}

}  // namespace vorkan::server
