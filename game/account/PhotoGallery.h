#pragma once
// The in-game gallery of the sign-up forms' photo button on a device without
// a gallery picker of its own (a desktop): the newest pictures of the
// player's pictures folder shown as thumbnails; tapping one picks it.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

class PhotoGallery : public engine::Component {
 public:
  std::filesystem::path folder;           // where the pictures are (set in the scene)
  std::vector<engine::Obj> Thumbnails;    // buttons, each with a child "Picture" (a RawImage); one per picture
  engine::Obj Empty;                      // the label shown when the folder holds no picture

  // Shows the gallery with the folder's newest pictures; `picked` gets the
  // path of the one the player taps (the gallery closes then).
  void Open(std::function<void(const std::string& path)> picked);
  // The player tapped thumbnail `index`.
  void Pick(std::size_t index);
  // Closes the gallery without a pick.
  void Close();
  // The pictures shown, by thumbnail.
  const std::vector<std::filesystem::path>& Shown() const { return shown_; }

 private:
  std::vector<std::filesystem::path> shown_;
  std::function<void(const std::string&)> picked_;
};
