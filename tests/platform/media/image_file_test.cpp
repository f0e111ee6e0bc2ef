/*
 * Exercises loading a picture from disk into an RGB texture and writing bytes back to disk. The
 * loading tests put a real PNG or JPEG into a temporary folder and compare sampled pixels; the
 * refusal tests feed damaged or oversized files and require both a false result and a filled error
 * text. The writing tests look at what is left in the folder afterwards.
 */
#include "platform/media/image_file.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>

#include "platform/media/png_codec.h"
#include "tests/support/test_images.h"

namespace media_test {

namespace {

using test_support::PixelAt;
using test_support::Quadrants;
using test_support::Rgb;

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// Compares each channel on its own, for JPEG, whose lossy coding does not give colours back
// exactly.
bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class ImageFileTest : public testing::Test {
 protected:
  test_support::TempFolder folder;
};

// Samples the right-hand corners: x 63, y 47 is the last pixel of a 64 by 48 picture, so swapped
// axes or flipped rows would show.
TEST_F(ImageFileTest, LoadsAPngAtFullSize) {
  auto path = folder.Write("a.png", media::EncodePng(Quadrants(64, 48, kRed, kGreen, kBlue, kWhite)));
  auto t = media::LoadImageFile(path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width, 64);
  EXPECT_EQ(t->height, 48);
  EXPECT_EQ(t->channels, 3);
  EXPECT_EQ(PixelAt(*t, 63, 47), kWhite);
  EXPECT_EQ(PixelAt(*t, 63, 0), kGreen);
}

// Each quadrant is 32 pixels wide, so points 8 and 56 lie well inside theirs, away from the colour
// edges where JPEG errors are largest.
TEST_F(ImageFileTest, LoadsAJpeg) {
  auto source = Quadrants(64, 64, kRed, kGreen, kBlue, kWhite);
  auto path = folder.path() / "a.jpg";
  ASSERT_TRUE(stbi_write_jpg(path.c_str(), 64, 64, 3, source.pixels.data(), 95));
  auto t = media::LoadImageFile(path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width, 64);
  EXPECT_TRUE(Near(PixelAt(*t, 8, 8), kRed, 12));
  EXPECT_TRUE(Near(PixelAt(*t, 56, 56), kWhite, 12));
}

// The row stride is 8 bytes, two pixels of four channels. The first pixel has alpha 0 and must
// still keep 10, 20, 30: alpha is discarded, not multiplied in or blended.
TEST_F(ImageFileTest, DropsAlpha) {
  std::vector<std::uint8_t> rgba = {10, 20, 30, 0, 40, 50, 60, 255};
  auto path = folder.path() / "alpha.png";
  ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 1, 4, rgba.data(), 8));
  auto t = media::LoadImageFile(path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->channels, 3);
  EXPECT_EQ(PixelAt(*t, 0, 0), (Rgb{10, 20, 30}));
  EXPECT_EQ(PixelAt(*t, 1, 0), (Rgb{40, 50, 60}));
}

struct BadFile {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

class ImageFileRefuses : public testing::TestWithParam<BadFile> {};

TEST_P(ImageFileRefuses, WithAReason) {
  test_support::TempFolder folder;
  auto path = folder.Write("bad.png", GetParam().bytes);
  std::string error;
  EXPECT_FALSE(media::LoadImageFile(path, &error));
  EXPECT_FALSE(error.empty());
}

// Sixty bytes keep the PNG signature and header (33 bytes) whole and cut the file after them. The
// last two cases ask for 3.6 billion and 361 million pixels, so a small file must not lead to a
// huge allocation.
std::vector<BadFile> BadFiles() {
  auto good = media::EncodePng(Quadrants(40, 30, kRed, kGreen, kBlue, kWhite));
  std::string text = "just some text, not a picture\n";
  return {
      {"ZeroBytes", {}},
      {"Text", std::vector<std::uint8_t>(text.begin(), text.end())},
      {"TruncatedPng", std::vector<std::uint8_t>(good.begin(), good.begin() + 60)},
      {"HugeHeader", test_support::HugeHeaderPng(60000, 60000)},
      {"ManyPixels", test_support::HugeHeaderPng(19000, 19000)},
  };
}

INSTANTIATE_TEST_SUITE_P(Bad, ImageFileRefuses, testing::ValuesIn(BadFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageFileTest, MissingFileIsRefused) {
  std::string error;
  EXPECT_FALSE(media::LoadImageFile(folder.path() / "nothing-here.png", &error));
  EXPECT_FALSE(error.empty());
}

// The second write is shorter on purpose: a size of 2 shows that no tail of the first one
// survives. The .part name must be gone after success.
TEST_F(ImageFileTest, WriteFileBytesReplacesTheFile) {
  auto path = folder.path() / "image.png";
  ASSERT_TRUE(media::WriteFileBytes(path, {1, 2, 3}));
  ASSERT_TRUE(media::WriteFileBytes(path, {4, 5}));
  EXPECT_EQ(std::filesystem::file_size(path), 2u);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "image.png.part"));
}

TEST_F(ImageFileTest, WriteFileBytesIntoAMissingFolderFails) {
  std::string error;
  EXPECT_FALSE(media::WriteFileBytes(folder.path() / "no" / "such" / "image.png", {1}, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace

}  // namespace media_test
