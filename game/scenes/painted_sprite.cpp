/*
 * Paints pictures in memory: a painter callback fills a texture pixel by pixel, and a sprite of
 * the same name wraps it.
 */
#include "game/scenes/painted_sprite.h"

#include <algorithm>
#include <cmath>

namespace ui {

std::shared_ptr<engine::Texture> PaintedTexture(const std::string& name, int width, int height, int channels,
                                                const PixelPainter& paint) {
  auto texture = std::make_shared<engine::Texture>(width, height, channels, name);
  // Rows are stored one after another: with width 4 and 3 channels, pixel (1, 2) starts at byte (2
  // * 4 + 1) * 3 = 27.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) paint(x, y, &texture->pixels[static_cast<std::size_t>((y * width + x) * channels)]);
  return texture;
}

// Clamping first keeps out-of-range values from wrapping in the byte; 0.5 gives 127.5, which
// rounds to 128.
std::uint8_t ChannelByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

std::shared_ptr<engine::Sprite> PaintedSprite(const std::string& name, int width, int height, int channels,
                                              const PixelPainter& paint) {
  auto texture = PaintedTexture(name, width, height, channels, paint);
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->name = name;
  sprite->texture = texture;
  return sprite;
}

}  // namespace ui
