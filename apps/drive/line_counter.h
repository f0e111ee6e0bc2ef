#pragma once
// A log sink that counts the lines equal to one text (a bot watching for
// "Data Is Loaded!", say).

#include <atomic>
#include <cstddef>
#include <string>

#include "platform/engine/log.h"

namespace drive {

class LineCounter : public engine::LogSink {
 public:
  explicit LineCounter(std::string text) : text_(std::move(text)) {}
  void Write(const engine::LogEntry& entry) override {
    if (entry.text == text_) ++count_;
  }
  // The lines equal to the text logged since the counter was plugged in.
  std::size_t Count() const { return count_; }

 private:
  std::string text_;
  std::atomic<std::size_t> count_{0};
};

}  // namespace drive
