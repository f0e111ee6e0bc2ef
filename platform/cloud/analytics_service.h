#pragma once
// Analytics: named events with text parameters.

#include <map>
#include <string>

#include "platform/tasks/task.h"

namespace cloud {

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  // Records one event; the game never waits for it.
  virtual tasks::Task<tasks::Unit> LogEvent(const std::string& name, const std::map<std::string, std::string>& params) = 0;
};

}  // namespace cloud
