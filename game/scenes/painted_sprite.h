#pragma once
// Pictures the game draws in code (the avatars, the flags, the counters'
// icons): a texture filled pixel by pixel, in a sprite of the same name.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/presentation.h"

namespace ui {

// Writes the texture's channels of the pixel at (x, y), counted from the top left.
using PixelPainter = std::function<void(int x, int y, std::uint8_t* pixel)>;

// A `width` x `height` texture named `name` with `channels` bytes a pixel, each painted by `paint`.
std::shared_ptr<engine::Texture> PaintedTexture(const std::string& name, int width, int height, int channels,
                                                const PixelPainter& paint);
// A colour channel from 0 to 1 as a byte.
std::uint8_t ChannelByte(float v);

// A `width` x `height` sprite named `name` with `channels` bytes a pixel, each painted by `paint`.
std::shared_ptr<engine::Sprite> PaintedSprite(const std::string& name, int width, int height, int channels,
                                              const PixelPainter& paint);

}  // namespace ui
