#pragma once
// A log sink that counts the lines that are one text, or that contain it (a
// bot watching for "Data Is Loaded!", say).

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/world.h"

namespace drive {

class LineCounter : public engine::LogSink {
 public:
  enum class Match { kWhole, kPart };

  explicit LineCounter(std::string text, Match match = Match::kWhole) : text_(std::move(text)), match_(match) {}
  void Write(const engine::LogEntry& entry) override {
    if (match_ == Match::kWhole ? entry.text == text_ : entry.text.find(text_) != std::string::npos) ++count_;
  }
  // The matching lines logged since the counter was plugged in.
  std::size_t Count() const { return count_; }

  // A counter plugged into `world`'s log.
  static std::shared_ptr<LineCounter> On(engine::World& world, std::string text, Match match = Match::kWhole) {
    auto counter = std::make_shared<LineCounter>(std::move(text), match);
    world.GetLog().AddSink(counter);
    return counter;
  }

 private:
  std::string text_;
  Match match_;
  std::atomic<std::size_t> count_{0};
};

}  // namespace drive
