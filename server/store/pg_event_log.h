#pragma once
#include "server/clock/wall_clock.h"
#include "server/store/events.h"
#include "server/store/pg_writer.h"

namespace vorkan::server {

// The analytics events players send, kept durably in PostgreSQL.
class PgEventLog : public Events {
 public:
  PgEventLog(PgWriter& writer, const WallClock& clock) : writer_(writer), clock_(clock) {}
  void record(Event event, std::function<void(Outcome)> done) override;

 private:
  PgWriter& writer_;
  const WallClock& clock_;
};

}  // namespace vorkan::server
