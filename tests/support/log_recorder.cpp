/*
 * Plugs a recorder into each new log and answers tests' questions about the lines it kept. The
 * initializer of a namespace-level constant registers the recorder, so this happens before a test
 * body runs. Log lines then arrive through Write, and Logged finds the recorder again among a
 * log's sinks. One mutex guards the kept lines, so reading and writing may happen on different
 * threads.
 */
#include "tests/support/log_recorder.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace test_support {

namespace {

// Every Log made once this file is part of a test starts with a recorder.
const bool kRecorderPlugged = [] {
  // A factory, not one shared sink, so logs do not mix their lines.
  engine::Log::SetStartingSink([] { return std::make_shared<LogRecorder>(); });
  return true;
}();

}  // namespace

void LogRecorder::Write(const engine::LogEntry& entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(entry);
  if (entries_.size() > kKeep) entries_.pop_front();
}

bool LogRecorder::Contains(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [&](const engine::LogEntry& e) { return e.text == text; });
}

bool LogRecorder::ContainsPart(std::string_view part) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const engine::LogEntry& e) { return e.text.find(part) != std::string::npos; });
}

std::size_t LogRecorder::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::count_if(entries_.begin(), entries_.end(), [&](const engine::LogEntry& e) { return e.text == text; });
}

std::size_t LogRecorder::CountLevel(engine::LogLevel level) const {
  std::lock_guard lock(mutex_);
  return std::count_if(entries_.begin(), entries_.end(), [&](const engine::LogEntry& e) { return e.level == level; });
}

std::vector<engine::LogEntry> LogRecorder::Entries() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can walk it without the lock while logging goes on.
  return {entries_.begin(), entries_.end()};
}

void LogRecorder::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

LogRecorder& Logged(engine::Log& log) {
  (void)kRecorderPlugged;
  for (const auto& sink : log.Sinks())
    if (auto* recorder = dynamic_cast<LogRecorder*>(sink.get())) return *recorder;
  throw std::logic_error("this log was made before the tests' recorder was plugged in");
}

LogRecorder& Logged(engine::World& world) { return Logged(world.GetLog()); }

// The cast only reaches GetLog; the const result keeps callers from clearing the lines.
const LogRecorder& Logged(const engine::World& world) { return Logged(const_cast<engine::World&>(world).GetLog()); }

}  // namespace test_support
