#pragma once
// The engine's log: fixed lines at three levels, kept for tests to read and
// optionally echoed to standard output.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  void Info(std::string text) { Add(LogLevel::Info, std::move(text)); }
  void Warning(std::string text) { Add(LogLevel::Warning, std::move(text)); }
  void Error(std::string text) { Add(LogLevel::Error, std::move(text)); }
  void Add(LogLevel level, std::string text);

  // True when some kept line equals `text` exactly.
  bool Contains(std::string_view text) const;
  // True when some kept line contains `part`.
  bool ContainsPart(std::string_view part) const;
  // Number of kept lines equal to `text`.
  std::size_t Count(std::string_view text) const;
  // Number of kept lines at `level`.
  std::size_t CountLevel(LogLevel level) const;
  std::vector<LogEntry> Entries() const;
  void Clear();

  // Echo every new line to standard output as "[Info] text".
  void SetEcho(bool echo) { echo_ = echo; }
  // At most this many lines are kept; older ones are dropped first.
  static constexpr std::size_t kKeep = 50000;

 private:
  mutable std::mutex mutex_;
  std::deque<LogEntry> entries_;
  bool echo_ = false;
};

std::string_view LevelName(LogLevel level);

}  // namespace engine
