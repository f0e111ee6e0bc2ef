#pragma once
// The engine's log: fixed lines at three levels, forwarded to the sinks that
// are plugged in (the console echo, a test's recorder, a bot's counter). The
// log itself keeps nothing.

#include <functional>
#include <memory>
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

// Where log lines go.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Called for every line, on the thread that logged it, one line at a time.
  virtual void Write(const LogEntry& entry) = 0;
};

class Log {
 public:
  // Starts with the sinks the starting-sink maker gives (none unless set).
  Log();

  void Info(std::string text) { Add(LogLevel::Info, std::move(text)); }
  void Warning(std::string text) { Add(LogLevel::Warning, std::move(text)); }
  void Error(std::string text) { Add(LogLevel::Error, std::move(text)); }
  void Add(LogLevel level, std::string text);

  // Sends every later line to `sink` too.
  void AddSink(std::shared_ptr<LogSink> sink);
  // The sinks plugged in, in the order they were added.
  std::vector<std::shared_ptr<LogSink>> Sinks() const;
  // Echo every new line to standard output as "[Info] text".
  void SetEcho(bool echo);

  // `make` gives the sink every Log made from now on starts with (tests
  // plug their recorder in this way, so that every world's lines can be
  // read); an empty function gives none.
  static void SetStartingSink(std::function<std::shared_ptr<LogSink>()> make);

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<LogSink>> sinks_;
  bool echo_ = false;
};

std::string_view LevelName(LogLevel level);

}  // namespace engine
