/*
 * Answers picks without showing anything; the count goes up before the path is looked at, so
 * cancelled picks count too.
 */
#include "platform/media/gallery_picker.h"

namespace media {

tasks::Task<std::optional<std::string>> ConfiguredGalleryPicker::PickOne(const std::string&, const std::string&) {
  ++picks_;
  if (path_.empty()) return tasks::Task<std::optional<std::string>>::FromResult(std::nullopt);
  return tasks::Task<std::optional<std::string>>::FromResult(path_);
}

}  // namespace media
