#include "platform/media/stretch.h"

#include <gtest/gtest.h>

#include "tests/support/test_images.h"

namespace media_test {

namespace {

using test_support::PixelAt;
using test_support::Quadrants;
using test_support::Rgb;

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

TEST(StretchBilinear, LargePhotoIsStretchedNotCropped) {
  // 4000 x 3000: each quadrant colour must reach its own corner of the 100 x 100 result.
  auto out = media::StretchBilinear(Quadrants(4000, 3000, kRed, kGreen, kBlue, kWhite), 100, 100);
  ASSERT_EQ(out.width, 100);
  ASSERT_EQ(out.height, 100);
  EXPECT_EQ(out.channels, 3);
  EXPECT_EQ(PixelAt(out, 0, 0), kRed);
  EXPECT_EQ(PixelAt(out, 99, 0), kGreen);
  EXPECT_EQ(PixelAt(out, 0, 99), kBlue);
  EXPECT_EQ(PixelAt(out, 99, 99), kWhite);
  // The split stays in the middle on both axes (a crop would move it).
  EXPECT_EQ(PixelAt(out, 48, 48), kRed);
  EXPECT_EQ(PixelAt(out, 51, 48), kGreen);
  EXPECT_EQ(PixelAt(out, 48, 51), kBlue);
}

TEST(StretchBilinear, UpscaleBlendsNeighbours) {
  engine::Texture two(2, 1, 3);
  two.pixels = {0, 0, 0, 200, 100, 50};
  auto out = media::StretchBilinear(two, 4, 1);
  // Centres of target pixels 1 and 2 lie a quarter of the way between the source centres.
  EXPECT_EQ(PixelAt(out, 0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(PixelAt(out, 1, 0), (Rgb{50, 25, 13}));
  EXPECT_EQ(PixelAt(out, 2, 0), (Rgb{150, 75, 38}));
  EXPECT_EQ(PixelAt(out, 3, 0), (Rgb{200, 100, 50}));
}

TEST(StretchBilinear, RgbaSourceGivesRgbTarget) {
  engine::Texture rgba(1, 1, 4);
  rgba.pixels = {10, 20, 30, 0};
  auto out = media::StretchBilinear(rgba, 3, 2);
  EXPECT_EQ(out.channels, 3);
  EXPECT_EQ(PixelAt(out, 2, 1), (Rgb{10, 20, 30}));
}

TEST(StretchBilinear, EmptySourceGivesBlackTarget) {
  auto out = media::StretchBilinear(engine::Texture{}, 100, 100);
  EXPECT_EQ(out.width, 100);
  EXPECT_EQ(out.pixels, std::vector<std::uint8_t>(100 * 100 * 3, 0));
}

}  // namespace

}  // namespace media_test
