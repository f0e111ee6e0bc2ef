#pragma once
// The tests' reading of the log: a sink that keeps the lines and answers
// questions about them. Every engine::Log made in a test that uses it starts
// with one, so Logged(world) reads all of a world's lines.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace test_support {

class LogRecorder : public engine::LogSink {
 public:
  void Write(const engine::LogEntry& entry) override;

  // True when some kept line equals `text` exactly.
  bool Contains(std::string_view text) const;
  // True when some kept line contains `part`.
  bool ContainsPart(std::string_view part) const;
  // Number of kept lines equal to `text`.
  std::size_t Count(std::string_view text) const;
  // Number of kept lines at `level`.
  std::size_t CountLevel(engine::LogLevel level) const;
  std::vector<engine::LogEntry> Entries() const;
  void Clear();

  // At most this many lines are kept; older ones are dropped first.
  static constexpr std::size_t kKeep = 50000;

 private:
  mutable std::mutex mutex_;
  std::deque<engine::LogEntry> entries_;
};

// The recorder plugged into `log` (or the world's log).
LogRecorder& Logged(engine::Log& log);
LogRecorder& Logged(engine::World& world);
const LogRecorder& Logged(const engine::World& world);

}  // namespace test_support
