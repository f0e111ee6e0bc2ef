#pragma once
// The time service as the game asks it: invitations take their times from
// it, never from the devices' clocks. The app hands the world one that asks
// our server.

#include <string>

#include "platform/tasks/task.h"

class TimeService {
 public:
  virtual ~TimeService() = default;
  // The service's reply for the current time in the IANA zone `zone`: a JSON
  // object holding "dateTime" (the zone's wall clock) and "utcOffsetSeconds"
  // (the zone's offset from UTC then). Faults when there is no reply or an error one.
  virtual tasks::Task<std::string> CurrentTime(const std::string& zone) = 0;
};
