#pragma once
// Small helpers for the media tests: textures of known colours, temporary
// folders and the PNG checker.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/presentation.h"
#include "tests/support/temp_folder.h"

namespace test_support {

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A width x height texture whose four quadrants have the given colours
// (top left, top right, bottom left, bottom right).
inline engine::Texture Quadrants(int width, int height, Rgb tl, Rgb tr, Rgb bl, Rgb br) {
  engine::Texture t(width, height, 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Rgb c = y < height / 2 ? (x < width / 2 ? tl : tr) : (x < width / 2 ? bl : br);
      auto* p = &t.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  return t;
}

inline Rgb PixelAt(const engine::Texture& t, int x, int y) {
  const auto* p = &t.pixels[(static_cast<std::size_t>(y) * t.width + x) * t.channels];
  return {p[0], p[1], p[2]};
}

// Exit status of pngcheck on `file` (0: a valid PNG).
inline int PngCheck(const std::filesystem::path& file) {
  std::string command = std::string(PNGCHECK_PATH) + " -q '" + file.string() + "' > /dev/null 2>&1";
  return std::system(command.c_str());
}

inline std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG signature and IHDR chunk (8-bit RGB) announcing `width` x `height`,
// followed by an empty IDAT and IEND: the header alone claims a huge image.
inline std::vector<std::uint8_t> HugeHeaderPng(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto put32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
  };
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, Crc32(body.data(), body.size()));
  };
  std::vector<std::uint8_t> ihdr;
  put32(ihdr, width);
  put32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", {});
  chunk("IEND", {});
  return out;
}

}  // namespace test_support
