#pragma once
// The device's gallery picker: lets the player pick one file and answers
// with its path, or with nothing when the player cancels.

#include <optional>
#include <string>

#include "platform/tasks/task.h"

namespace media {

class GalleryPicker {
 public:
  virtual ~GalleryPicker() = default;
  // Opens the picker for one file of `mime_type` ("image/*") under `title`;
  // the task ends with the picked path, or absent when the player cancelled.
  virtual tasks::Task<std::optional<std::string>> PickOne(const std::string& mime_type, const std::string& title) = 0;
};

// The headless picker: answers every pick with a configured path at once
// (cancels when the path is empty).
class ConfiguredGalleryPicker final : public GalleryPicker {
 public:
  explicit ConfiguredGalleryPicker(std::string path = {}) : path_(std::move(path)) {}
  // The path the next picks answer with ("" cancels them).
  void SetPath(std::string path) { path_ = std::move(path); }
  tasks::Task<std::optional<std::string>> PickOne(const std::string& mime_type, const std::string& title) override;
  // Picks asked for so far.
  int Picks() const { return picks_; }

 private:
  std::string path_;
  int picks_ = 0;
};

}  // namespace media
