/*
 * Turns an analytics event into one insert on the group-commit writer, stamped with the clock's
 * time at the call. The caller hears Stored only after the insert succeeded and its batch became
 * durable.
 */
#include "server/store/event_log.h"

#include <memory>

#include "server/clock/wall_clock.h"
#include "server/store/group_commit_writer.h"
#include "server/store/sqlite_db.h"

namespace vorkan::server {

EventLog::EventLog(const std::string& file, GroupCommitWriter& writer, const WallClock& clock)
    : writer_(writer), clock_(clock) {
  SqliteDb db(file, false);
  db.exec_or_throw(
      "CREATE TABLE IF NOT EXISTS analytics_events(id INTEGER PRIMARY KEY, uid TEXT NOT NULL, name TEXT NOT NULL, "
      "params TEXT NOT NULL, at INTEGER NOT NULL)");
}

EventLog::~EventLog() = default;

void EventLog::record(Event event, std::function<void(Outcome)> done) {
  // Shared by both callbacks: a failed insert rolls back only its savepoint, so finish may still
  // get true for the batch.
  auto stored = std::make_shared<bool>(false);
  const long long at = clock_.now_seconds();
  GroupCommitWriter::Write write;
  write.apply = [this, event = std::move(event), at, stored](sqlite3* db) {
    if (!insert_)
      insert_ = std::make_unique<Statement>(
          db, "INSERT INTO analytics_events(uid, name, params, at) VALUES(?1, ?2, ?3, ?4)");
    Statement& q = *insert_;
    q.reset();
    q.bind(1, event.uid);
    q.bind(2, event.name);
    q.bind(3, event.params);
    q.bind(4, at);
    *stored = q.step() == SQLITE_DONE;
    q.reset();
    return *stored;
  };
  write.finish = [stored, done](bool committed) { done(committed && *stored ? Outcome::Stored : Outcome::Failed); };
  // A refused write never reaches finish, so this is its only call of done.
  if (!writer_.submit(std::move(write))) done(Outcome::Busy);
}

}  // namespace vorkan::server
