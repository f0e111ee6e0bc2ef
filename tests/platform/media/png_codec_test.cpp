/*
 * Checks PNG encoding and decoding in memory, first as a round trip and then against the file
 * format itself. Encoding signals refusal with an empty byte vector, decoding with a false result
 * and an error text. The parameterized suite runs the decoder over damaged inputs, some of them
 * made by spoiling a good encoding.
 */
#include "platform/media/png_codec.h"

#include <gtest/gtest.h>

#include "tests/support/test_images.h"

namespace media_test {

namespace {

using test_support::PixelAt;
using test_support::Quadrants;
using test_support::Rgb;

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 200, 0}, kBlue{0, 0, 255}, kGrey{90, 91, 92};

TEST(PngCodec, RoundTripKeepsSizeAndEveryPixel) {
  engine::Texture source = Quadrants(100, 100, kRed, kGreen, kBlue, kGrey);
  // Index 12345 is the red channel of pixel 4115 (12345 / 3), at row 41, column 15, inside the red
  // quadrant.
  source.pixels[12345] = 7;  // one odd value, so no pattern hides a fault
  auto bytes = media::EncodePng(source);
  ASSERT_FALSE(bytes.empty());
  auto decoded = media::DecodePng(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 100);
  EXPECT_EQ(decoded->height, 100);
  EXPECT_EQ(decoded->channels, 3);
  EXPECT_EQ(decoded->pixels, source.pixels);
}

// The fill i * 31 wraps at 256 and also varies alpha. Pixel 1 starts at index 4, so it holds 124,
// 155, 186 with alpha 217, and must decode to those three colours unchanged by the alpha.
TEST(PngCodec, EncodedFileIsAValid8BitRgbPngWithoutAlpha) {
  test_support::TempFolder folder;
  engine::Texture rgba(100, 100, 4);
  for (std::size_t i = 0; i < rgba.pixels.size(); ++i) rgba.pixels[i] = static_cast<std::uint8_t>(i * 31);
  auto bytes = media::EncodePng(rgba);
  // The signature takes 8 bytes and the IHDR chunk 25, so more than 33 means something follows the
  // header and the offsets below are in range.
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(test_support::PngCheck(folder.Write("photo.png", bytes)), 0);
  // IHDR: width and height at 16..23, bit depth 24, colour type 25 (2 = RGB).
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
           (std::uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
  };
  EXPECT_EQ(be32(16), 100u);
  EXPECT_EQ(be32(20), 100u);
  EXPECT_EQ(bytes[24], 8);
  EXPECT_EQ(bytes[25], 2);
  auto decoded = media::DecodePng(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(PixelAt(*decoded, 1, 0), (Rgb{rgba.pixels[4], rgba.pixels[5], rgba.pixels[6]}));
}

// A 10 x 10 texture with 3 channels needs 300 bytes; this one has 20, so encoding it by its stated
// size would read past the end.
TEST(PngCodec, EncodeRefusesAnEmptyOrMalformedTexture) {
  EXPECT_TRUE(media::EncodePng(engine::Texture{}).empty());
  engine::Texture short_pixels(10, 10, 3);
  short_pixels.pixels.resize(20);
  EXPECT_TRUE(media::EncodePng(short_pixels).empty());
}

struct BadPng {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

class PngDecodeRefuses : public testing::TestWithParam<BadPng> {};

TEST_P(PngDecodeRefuses, WithAReason) {
  std::string error;
  EXPECT_FALSE(media::DecodePng(GetParam().bytes, &error));
  EXPECT_FALSE(error.empty());
}

// Flipping the middle byte keeps the length, so the damage has to be found in the content. The
// header cases ask for 10 billion pixels, more than 32 bits can count, and for a single row of
// 2^30 pixels, which passes a check on height alone.
std::vector<BadPng> BadPngs() {
  auto good = media::EncodePng(Quadrants(40, 30, kRed, kGreen, kBlue, kGrey));
  std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<std::uint8_t> flipped = good;
  flipped[good.size() / 2] ^= 0xFF;
  std::string text = "hello, this is not an image\n";
  return {
      {"Empty", {}},
      {"Text", std::vector<std::uint8_t>(text.begin(), text.end())},
      {"Truncated", truncated},
      {"CorruptData", flipped},
      {"HugeHeader", test_support::HugeHeaderPng(100000, 100000)},
      {"WideHeader", test_support::HugeHeaderPng(1u << 30, 1)},
  };
}

INSTANTIATE_TEST_SUITE_P(Bad, PngDecodeRefuses, testing::ValuesIn(BadPngs()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace media_test
