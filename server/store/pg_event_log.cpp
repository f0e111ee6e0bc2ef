/*
 * Turns each event into a single insert queued on the shared writer, stamped with the time of the
 * call; done hears Stored or Failed after the commit attempt, or Busy when the queue refuses it.
 */
#include "server/store/pg_event_log.h"

namespace vorkan::server {
namespace {

constexpr PgStatement kInsert{"event_insert",
                              "INSERT INTO analytics_events(uid, name, params, at) VALUES($1, $2, $3, $4)"};

}  // namespace

void PgEventLog::record(Event event, std::function<void(Outcome)> done) {
  const std::string at = std::to_string(clock_.now_seconds());
  auto write = PgWriter::command_write(PgCommand(kInsert, {event.uid, event.name, event.params, at}),
                                      [done](bool committed) { done(committed ? Outcome::Stored : Outcome::Failed); });
  if (!writer_.submit(std::move(write))) done(Outcome::Busy);
}

}  // namespace vorkan::server
