#pragma once
#include <functional>
#include <memory>
#include <string>

#include "server/store/events.h"

namespace vorkan::server {

class GroupCommitWriter;
class Statement;
class WallClock;

// The analytics events players send, kept durably in the SQLite database.
class EventLog : public Events {
 public:
  // Creates the events table when missing; file must be the writer's database.
  EventLog(const std::string& file, GroupCommitWriter& writer, const WallClock& clock);
  ~EventLog() override;

  // Stores the event with the current time; done is called once with the outcome.
  void record(Event event, std::function<void(Outcome)> done) override;

 private:
  GroupCommitWriter& writer_;
  const WallClock& clock_;
  std::unique_ptr<Statement> insert_;  // prepared on the writer thread by the first write, used there only
};

}  // namespace vorkan::server
