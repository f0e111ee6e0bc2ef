/*
 * Turns an image file into an RGB texture and writes byte buffers to disk. LoadImageFile takes the
 * whole file into memory through ReadBounded, checks the dimensions in the header, then decodes
 * from that same buffer. A step that fails puts its reason in `error` and ends the load.
 */
#include "platform/media/image_file.h"

#include "platform/files/atomic_file.h"

#include <climits>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include <stb/stb_image.h>

#include "platform/media/limits.h"

namespace media {
namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::optional<std::vector<unsigned char>> ReadBounded(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    SetError(error, "cannot read the file: " + ec.message());
    return std::nullopt;
  }
  if (size == 0) {
    SetError(error, "the file is empty");
    return std::nullopt;
  }
  // stb_image takes the buffer length as an int, so the INT_MAX bound keeps the cast in
  // LoadImageFile exact even if kMaxFileBytes is raised.
  if (size > kMaxFileBytes || size > static_cast<std::uintmax_t>(INT_MAX)) {
    SetError(error, "the file is too large");
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  // A file that shrank after its size was taken makes this read fall short and fail, so a partly
  // filled buffer is not returned.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    SetError(error, "cannot read the file");
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::optional<engine::Texture> LoadImageFile(const std::filesystem::path& path, std::string* error) {
  auto bytes = ReadBounded(path, error);
  if (!bytes) return std::nullopt;
  const int length = static_cast<int>(bytes->size());
  int width = 0, height = 0, channels = 0;
  // Reads the dimensions without decoding, so an oversized image is turned down before memory for
  // its pixels is allocated.
  if (!stbi_info_from_memory(bytes->data(), length, &width, &height, &channels)) {
    SetError(error, std::string("not an image: ") + stbi_failure_reason());
    return std::nullopt;
  }
  if (!SizeAccepted(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
    SetError(error, "the image is too large: " + std::to_string(width) + " x " + std::to_string(height));
    return std::nullopt;
  }
  // The final 3 asks for RGB whatever the file holds; `channels` still receives the file's own
  // count.
  unsigned char* pixels = stbi_load_from_memory(bytes->data(), length, &width, &height, &channels, 3);
  if (!pixels) {
    SetError(error, std::string("cannot decode the image: ") + stbi_failure_reason());
    return std::nullopt;
  }
  engine::Texture texture(width, height, 3, path.filename().string());
  // The decoded pixels belong to stb_image, so they are copied out before being freed.
  std::copy(pixels, pixels + texture.pixels.size(), texture.pixels.begin());
  stbi_image_free(pixels);
  return texture;
}

bool WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return files::WriteAtomically(path, contents, 0644, error);
}

}  // namespace media
