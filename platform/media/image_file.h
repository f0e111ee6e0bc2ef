#pragma once
// Loading an image file (PNG, JPEG, BMP, GIF, TGA, ...) into a texture of
// 24-bit RGB pixels at its full size.

#include <filesystem>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/presentation.h"

namespace media {

// The image at `path` as an RGB texture (alpha dropped); absent when the file
// is missing, unreadable, not an image or larger than the bounds of limits.h,
// with the reason in `error` when given.
std::optional<engine::Texture> LoadImageFile(const std::filesystem::path& path, std::string* error = nullptr);

// Writes `bytes` to `path`, replacing the file through a temporary copy;
// false (with the reason in `error`) when it cannot.
bool WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                    std::string* error = nullptr);

}  // namespace media
