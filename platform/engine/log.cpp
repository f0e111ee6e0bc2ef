/*
 * Passes each log line to the optional console echo and then to every sink, in the order they were
 * added. One mutex guards both the sink list and the echo flag.
 */
#include "platform/engine/log.h"

#include <cstdio>

namespace engine {

namespace {

std::function<std::shared_ptr<LogSink>()>& StartingSink() {
  // A function-local static is built on first use, so the maker can be set during static
  // initialisation.
  static std::function<std::shared_ptr<LogSink>()> make;
  return make;
}

}  // namespace

std::string_view LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "Info";
    case LogLevel::Warning: return "Warning";
    case LogLevel::Error: return "Error";
  }
  return "?";
}

Log::Log() {
  if (const auto& make = StartingSink())
    if (auto sink = make()) sinks_.push_back(std::move(sink));
}

void Log::SetStartingSink(std::function<std::shared_ptr<LogSink>()> make) { StartingSink() = std::move(make); }

void Log::Add(LogLevel level, std::string text) {
  std::lock_guard lock(mutex_);
  if (echo_) {
    std::printf("[%.*s] %s\n", static_cast<int>(LevelName(level).size()), LevelName(level).data(), text.c_str());
    std::fflush(stdout);
  }
  const LogEntry entry{level, std::move(text)};
  // Sinks run under the lock, so a sink must not call back into this Log from Write: std::mutex is
  // not recursive.
  for (const auto& sink : sinks_) sink->Write(entry);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
  std::lock_guard lock(mutex_);
  if (sink) sinks_.push_back(std::move(sink));
}

std::vector<std::shared_ptr<LogSink>> Log::Sinks() const {
  std::lock_guard lock(mutex_);
  return sinks_;
}

void Log::SetEcho(bool echo) {
  std::lock_guard lock(mutex_);
  echo_ = echo;
}

}  // namespace engine
