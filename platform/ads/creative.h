#pragma once
// A creative as the ad screen shows it: an image, or an animated card of a
// few frames (a background colour, a title and a line of text each).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/presentation.h"

namespace ads {

struct CardFrame {
  engine::Color background{0, 0, 0, 1};
  std::string title, text;
};

struct Creative {
  std::string id;
  std::string kind;                          // "image" or "animated"
  std::shared_ptr<engine::Texture> image;    // kind "image"
  std::vector<CardFrame> frames;             // kind "animated"
  double frame_seconds = 1;
};

// The creative `id` of `kind` from its bytes (a PNG, or the JSON of a card);
// absent with the reason in `error` when they do not decode.
std::optional<Creative> DecodeCreative(const std::string& id, const std::string& kind, const std::string& bytes,
                                       std::string* error);

}  // namespace ads
