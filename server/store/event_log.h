#pragma once
#include <functional>
#include <memory>
#include <string>

namespace vorkan::server {

class GroupCommitWriter;
class Statement;
class WallClock;

// The analytics events players send, kept durably in the database.
class EventLog {
 public:
  // Creates the events table when missing; file must be the writer's database.
  EventLog(const std::string& file, GroupCommitWriter& writer, const WallClock& clock);
  ~EventLog();

  struct Event {
    std::string uid;
    std::string name;
    std::string params;  // a JSON object's text
  };
  // Outcome of record(): stored durably, failed, or refused because the writer is full.
  enum class Outcome { Stored, Failed, Busy };

  // Stores the event with the current time; done is called once with the outcome.
  void record(Event event, std::function<void(Outcome)> done);

 private:
  GroupCommitWriter& writer_;
  const WallClock& clock_;
  std::unique_ptr<Statement> insert_;  // prepared on the writer thread by the first write, used there only
};

}  // namespace vorkan::server
