#pragma once
#include <functional>
#include <string>

namespace vorkan::server {

// The analytics events players send, kept durably.
class Events {
 public:
  struct Event {
    std::string uid;
    std::string name;
    std::string params;  // a JSON object's text
  };
  // Outcome of record(): stored durably, failed, or refused because the writer is full.
  enum class Outcome { Stored, Failed, Busy };

  virtual ~Events() = default;

  // Stores the event with the current time; done is called once with the outcome.
  virtual void record(Event event, std::function<void(Outcome)> done) = 0;
};

}  // namespace vorkan::server
