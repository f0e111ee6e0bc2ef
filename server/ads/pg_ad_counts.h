#pragma once
#include "server/ads/ad_counts.h"
#include "server/store/pg_pool.h"
#include "server/store/pg_writer.h"

namespace vorkan::server {

// The ad counts of every server over a PostgreSQL database: each count goes
// through the writer (sharing its batches), the totals are read at once.
class PgAdCounts : public SharedAdCounts {
 public:
  PgAdCounts(PgPool& readers, PgWriter& writer) : readers_(readers), writer_(writer) {}
  void add(const std::string& unit, const std::string& format, AdCount count, double reward_amount) override;
  std::optional<AdCountTable> totals() override;

 private:
  PgPool& readers_;
  PgWriter& writer_;
};

}  // namespace vorkan::server
