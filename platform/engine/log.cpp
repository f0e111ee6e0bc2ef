#include "platform/engine/log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

std::string_view LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "Info";
    case LogLevel::Warning: return "Warning";
    case LogLevel::Error: return "Error";
  }
  return "?";
}

void Log::Add(LogLevel level, std::string text) {
  std::lock_guard lock(mutex_);
  if (echo_) {
    std::printf("[%.*s] %s\n", static_cast<int>(LevelName(level).size()), LevelName(level).data(), text.c_str());
    std::fflush(stdout);
  }
  entries_.push_back({level, std::move(text)});
  if (entries_.size() > kKeep) entries_.pop_front();
}

bool Log::Contains(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.text == text; });
}

bool Log::ContainsPart(std::string_view part) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const LogEntry& e) { return e.text.find(part) != std::string::npos; });
}

std::size_t Log::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.text == text; });
}

std::size_t Log::CountLevel(LogLevel level) const {
  std::lock_guard lock(mutex_);
  return std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.level == level; });
}

std::vector<LogEntry> Log::Entries() const {
  std::lock_guard lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

void Log::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace engine
