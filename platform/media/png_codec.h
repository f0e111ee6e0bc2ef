#pragma once
// PNG encoding and decoding of textures (8-bit RGB, no alpha).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/presentation.h"

namespace media {

// The bytes of a PNG file of `texture` in 8-bit RGB without alpha (an alpha
// channel is dropped); empty when the texture is empty or malformed.
std::vector<std::uint8_t> EncodePng(const engine::Texture& texture);

// The PNG file in `bytes` as an RGB texture of the image's own size; absent
// (with the reason in `error` when given) for empty, truncated or malformed
// bytes and for images beyond the bounds of limits.h, or wider or taller
// than `max_side` when one is given.
std::optional<engine::Texture> DecodePng(std::span<const std::uint8_t> bytes, std::string* error = nullptr,
                                         int max_side = 0);

}  // namespace media
