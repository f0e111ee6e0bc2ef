/*
 * Converts textures to and from in-memory PNG bytes through libpng's simplified png_image API.
 * Both directions zero the png_image and set its version before the first call, then ask for 8-bit
 * RGB. Encoding checks the texture and packs its pixels first; decoding reads the header, checks
 * the size, and only then allocates pixels.
 */
#include "platform/media/png_codec.h"

#include <cstring>
#include <png.h>

#include "platform/media/limits.h"

namespace media {
namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// The texture's pixels as tightly packed RGB.
std::vector<std::uint8_t> PackedRgb(const engine::Texture& texture) {
  const std::size_t count = static_cast<std::size_t>(texture.width) * texture.height;
  if (texture.channels == 3) return texture.pixels;
  std::vector<std::uint8_t> rgb(count * 3);
  // Copies the first three bytes of each pixel: with 4 channels, pixel 2 goes from offset 8 to
  // offset 6.
  for (std::size_t i = 0; i < count; ++i)
    std::memcpy(&rgb[i * 3], &texture.pixels[i * texture.channels], 3);
  return rgb;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const engine::Texture& texture) {
  // PackedRgb and libpng index the buffer by these dimensions, so its length must match them
  // exactly.
  const bool usable = texture.width > 0 && texture.height > 0 && (texture.channels == 3 || texture.channels == 4) &&
                      texture.pixels.size() ==
                          static_cast<std::size_t>(texture.width) * texture.height * texture.channels;
  if (!usable) return {};
  std::vector<std::uint8_t> rgb = PackedRgb(texture);

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(texture.width);
  image.height = static_cast<png_uint_32>(texture.height);
  image.format = PNG_FORMAT_RGB;

  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the second call writes the data.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) || size == 0) return {};
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

std::optional<engine::Texture> DecodePng(std::span<const std::uint8_t> bytes, std::string* error, int max_side) {
  if (bytes.empty()) {
    SetError(error, "no bytes");
    return std::nullopt;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    SetError(error, std::string("not a PNG: ") + image.message);
    return std::nullopt;
  }
  // A max_side of 0 leaves only the general bounds: 20000 x 20000 passes the side limit but fails
  // at 400 million pixels.
  const bool too_wide = max_side > 0 && (image.width > static_cast<std::uint32_t>(max_side) ||
                                         image.height > static_cast<std::uint32_t>(max_side));
  if (too_wide || !SizeAccepted(image.width, image.height)) {
    // The begin call left read state in image, which every exit before the finish call must
    // release.
    png_image_free(&image);
    SetError(error, "the image is too large: " + std::to_string(image.width) + " x " + std::to_string(image.height));
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGB;
  engine::Texture texture(static_cast<int>(image.width), static_cast<int>(image.height), 3);
  // Row stride 0 means tightly packed rows. With a null background, libpng blends transparent
  // pixels onto what the buffer already holds.
  if (!png_image_finish_read(&image, nullptr, texture.pixels.data(), 0, nullptr)) {
    SetError(error, std::string("cannot decode the PNG: ") + image.message);
    png_image_free(&image);
    return std::nullopt;
  }
  return texture;
}

}  // namespace media
