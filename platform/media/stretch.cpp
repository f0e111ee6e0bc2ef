/*
 * Resizes an image to any target size by blending, per output pixel, the source pixels around the
 * matching position. TapFor maps a target coordinate to two source indices and a weight;
 * StretchBilinear uses it once per axis, blends along x in two rows and then blends those rows
 * along y.
 */
#include "platform/media/stretch.h"

#include <algorithm>
#include <cmath>

namespace media {
namespace {

// The two source indices around a target pixel centre and the weight of the second.
struct Tap {
  int low = 0, high = 0;
  float weight = 0;
};

Tap TapFor(int target_index, int target_size, int source_size) {
  float centre = (static_cast<float>(target_index) + 0.5f) * static_cast<float>(source_size) /
                     static_cast<float>(target_size) - 0.5f;
  centre = std::clamp(centre, 0.0f, static_cast<float>(source_size - 1));
  Tap tap;
  tap.low = static_cast<int>(std::floor(centre));
  // At the last source pixel both indices coincide, so the read stays inside the image.
  tap.high = std::min(tap.low + 1, source_size - 1);
  tap.weight = centre - static_cast<float>(tap.low);
  return tap;
}

}  // namespace

engine::Texture StretchBilinear(const engine::Texture& source, int width, int height) {
  engine::Texture target(std::max(width, 0), std::max(height, 0), 3, source.name);
  const int channels = source.channels;
  // Also guards TapFor, whose clamp needs a source size of at least 1. A fourth channel is stepped
  // over but not read.
  const bool usable = source.width > 0 && source.height > 0 && channels >= 3 &&
                      source.pixels.size() >= static_cast<std::size_t>(source.width) * source.height * channels;
  if (!usable) return target;

  auto at = [&](int x, int y, int c) {
    return static_cast<float>(source.pixels[(static_cast<std::size_t>(y) * source.width + x) * channels + c]);
  };
  for (int y = 0; y < target.height; ++y) {
    Tap ty = TapFor(y, target.height, source.height);
    for (int x = 0; x < target.width; ++x) {
      Tap tx = TapFor(x, target.width, source.width);
      for (int c = 0; c < 3; ++c) {
        float top = at(tx.low, ty.low, c) * (1 - tx.weight) + at(tx.high, ty.low, c) * tx.weight;
        float bottom = at(tx.low, ty.high, c) * (1 - tx.weight) + at(tx.high, ty.high, c) * tx.weight;
        float value = top * (1 - ty.weight) + bottom * ty.weight;
        // Rounds to the nearest value; a plain cast would cut fractions off and darken the result
        // slightly.
        target.pixels[(static_cast<std::size_t>(y) * target.width + x) * 3 + c] =
            static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f)));
      }
    }
  }
  return target;
}

}  // namespace media
