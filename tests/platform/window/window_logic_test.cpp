// The window's pieces that need no display: the canvas mapping, the shape
// meshes, text layout, the per-frame cache, texture checks and the sound
// levels and spectrum.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/world.h"
#include "platform/window/audio_output.h"
#include "platform/window/canvas.h"
#include "platform/window/frame_cache.h"
#include "platform/window/meshes.h"
#include "platform/window/text_layout.h"
#include "platform/window/texture_cache.h"

namespace window_test {
namespace {

using engine::Vec2;
using window::Letterbox;

struct BoxCase {
  int w, h;
  Vec2 canvas_point;
};

// The windows include two with the canvas's own shape, at half and full size, two that are too
// wide and one that is too tall. For 800x600 the scale is the smaller of 800/1080 and 600/1920,
// which is 0.3125, so the canvas fills the height and is 337.5 pixels wide.
TEST(Letterbox, TapsMapBackToTheSameCanvasPointAtEveryWindowShape) {
  const BoxCase cases[] = {{540, 960, {540, 960}}, {1080, 1920, {10, 10}}, {800, 600, {200, 1750}},
                           {500, 1200, {1000, 90}}, {1280, 720, {540, 1420}}};
  for (const BoxCase& c : cases) {
    Letterbox box{1080, 1920, c.w, c.h};
    Vec2 at = box.ToWindow(c.canvas_point);
    Vec2 back = box.ToCanvas(at);
    EXPECT_NEAR(back.x, c.canvas_point.x, 1e-3) << c.w << "x" << c.h;
    EXPECT_NEAR(back.y, c.canvas_point.y, 1e-3) << c.w << "x" << c.h;
    EXPECT_TRUE(box.OnCanvas(at));
    // The canvas keeps its shape and fits the window.
    EXPECT_LE(1080 * box.Scale(), c.w + 1e-3);
    EXPECT_LE(1920 * box.Scale(), c.h + 1e-3);
    // Fitting inside the window would also hold for a canvas drawn far too small, so one side must
    // also reach the window's edge to within a pixel.
    EXPECT_TRUE(std::fabs(1080 * box.Scale() - c.w) < 1 || std::fabs(1920 * box.Scale() - c.h) < 1);
  }
}

// At 1280x720 the scale is 720/1920 = 0.375 and the canvas is 405 pixels wide, so bars take the
// other 875 pixels and x = 5 falls on one. A 0x0 window has scale 0, and there OnCanvas must
// answer false even for the origin.
TEST(Letterbox, BarsAreOffTheCanvasAndAZeroWindowMapsNothing) {
  Letterbox wide{1080, 1920, 1280, 720};
  EXPECT_GT(wide.Offset().x, 0);
  EXPECT_FLOAT_EQ(wide.Offset().y, 0);
  EXPECT_FALSE(wide.OnCanvas({5, 360}));
  EXPECT_TRUE(wide.OnCanvas({640, 360}));
  Letterbox zero{1080, 1920, 0, 0};
  EXPECT_EQ(zero.Scale(), 0);
  EXPECT_FALSE(zero.OnCanvas({0, 0}));
}

TEST(Meshes, EveryKindIsClosedTrianglesWithinTheUnitBoxFacingOutwards) {
  for (int k = 0; k < window::kShapeKinds; ++k) {
    auto kind = static_cast<engine::ShapeKind>(k);
    window::MeshData mesh = window::MakeMesh(kind);
    ASSERT_FALSE(mesh.vertices.empty()) << k;
    ASSERT_EQ(mesh.vertices.size() % 3, 0u) << k;
    for (std::size_t i = 0; i < mesh.vertices.size(); i += 3) {
      engine::Vec3 centre{}, n{mesh.vertices[i].normal[0], mesh.vertices[i].normal[1], mesh.vertices[i].normal[2]};
      for (std::size_t j = i; j < i + 3; ++j) {
        const auto& v = mesh.vertices[j];
        for (float p : v.position) EXPECT_LE(std::fabs(p), 0.5f + 1e-5f) << k;
        // Flat shading: the three corners share the face's normal.
        EXPECT_FLOAT_EQ(v.normal[0], n.x);
        EXPECT_FLOAT_EQ(v.normal[1], n.y);
        EXPECT_FLOAT_EQ(v.normal[2], n.z);
        centre += engine::Vec3{v.position[0], v.position[1], v.position[2]};
      }
      EXPECT_NEAR(n.Length(), 1, 1e-4) << k;
      // The mesh surrounds the origin, so on an outward face the normal and the face's centre
      // point the same way and their dot product is not negative, give or take rounding. A flat
      // plane has no inside and is left out.
      if (kind != engine::ShapeKind::Plane) {
        EXPECT_GE(engine::Dot(n, centre / 3.0f), -1e-4f) << "kind " << k << " face " << i / 3 << " faces inwards";
      }
    }
  }
}

// Each code point is 10 pixels wide at the full size.
float Advance(char32_t, float scale) { return 10 * scale; }

// At 10 pixels a letter, a line of 100 pixels holds "aaaa bbbb" (90) but not the third word as
// well (140). Two lines of 20 fit a height of 80, so the scale stays 1.
TEST(TextLayout, WrapsAtSpacesAndShrinksOnlyWhenTheBoxIsTooSmall) {
  // "aaaa bbbb cccc": 140 pixels on one line.
  const std::u32string text = U"aaaa bbbb cccc";
  window::TextLayout fits = window::LayOutText(text, 200, 40, 20, Advance);
  ASSERT_EQ(fits.lines.size(), 1u);
  EXPECT_FLOAT_EQ(fits.scale, 1);

  window::TextLayout wrapped = window::LayOutText(text, 100, 80, 20, Advance);
  ASSERT_EQ(wrapped.lines.size(), 2u);
  EXPECT_EQ(wrapped.lines[0].text, U"aaaa bbbb");
  EXPECT_EQ(wrapped.lines[1].text, U"cccc");
  EXPECT_FLOAT_EQ(wrapped.scale, 1);

  // The height has room for one full-size line while the text needs two. A scale of 100/140, about
  // 0.71, would bring it all onto one line; the test accepts anything from 0.4 to just under 1.
  window::TextLayout shrunk = window::LayOutText(text, 100, 20, 20, Advance);
  EXPECT_LT(shrunk.scale, 1);
  EXPECT_GE(shrunk.scale, 0.4f);
  EXPECT_FALSE(shrunk.right_to_left);
}

// At 10 pixels a letter all three words need 100 pixels, but the box has 75. The second word, a
// space and the first take 70, so they make the top line. Filling from the left end would put the
// third word there and spoil the reading order.
TEST(TextLayout, ARightToLeftLineIsWrappedFromItsRightEnd) {
  // Visual order: the logical first word is the rightmost one.
  const std::u32string first = U"\uFEB3\uFEE0\uFEE2", second = U"\uFECB\uFEE0\uFEF4", third = U"\uFEDB\uFEE2";
  const std::u32string visual = third + U" " + second + U" " + first;
  window::TextLayout layout = window::LayOutText(visual, 75, 100, 20, Advance);
  ASSERT_TRUE(layout.right_to_left);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[0].text, second + U" " + first);
  EXPECT_EQ(layout.lines[1].text, third);
}

// Both halves would fit side by side in 500 pixels, so a second line can come only from the break
// itself.
TEST(TextLayout, LineBreaksInTheTextAreKept) {
  window::TextLayout layout = window::LayOutText(U"ab\ncd", 500, 100, 20, Advance);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[1].text, U"cd");
}

// The maker returns a running count, so the value that comes back shows whether it was called
// again. Sweep ends a frame and drops what was not asked for since the Sweep before: b outlives
// the first Sweep and goes at the second.
TEST(FrameCache, AValueIsMadeOnceAndKeptOnlyWhileFramesAskForIt) {
  window::FrameCache<std::string, int> cache;
  int made = 0;
  auto make = [&made] { return ++made; };
  EXPECT_EQ(cache.Get(std::string("a"), make), 1);
  EXPECT_EQ(cache.Get(std::string_view("a"), make), 1) << "asked again in the same frame";
  EXPECT_EQ(cache.Get(std::string("b"), make), 2);
  cache.Sweep();
  EXPECT_EQ(cache.Get(std::string("a"), make), 1) << "the next frame still asks for it";
  cache.Sweep();
  EXPECT_EQ(cache.Size(), 1u) << "b was not asked for in that frame";
  cache.Sweep();
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_EQ(cache.Get(std::string("a"), make), 3) << "made afresh once dropped";
}

TEST(Textures, OnlyTexturesTheWindowCanShowPass) {
  struct Case {
    engine::Texture texture;
    bool ok;
  };
  // A 4x4 texture with 3 channels needs 48 values and only 10 are left, so its size and its pixels
  // disagree.
  engine::Texture short_pixels(4, 4, 3);
  short_pixels.pixels.resize(10);
  engine::Texture huge;  // a huge size without pixels: refused before anything is read
  huge.width = huge.height = 10000;
  Case cases[] = {{engine::Texture(2, 2, 3), true}, {engine::Texture(64, 32, 4), true}, {engine::Texture(), false},
                  {engine::Texture(0, 5, 3), false}, {huge, false}, {short_pixels, false},
                  {engine::Texture(2, 2, 2), false}};
  for (const Case& c : cases)
    EXPECT_EQ(window::TextureProblem(c.texture).empty(), c.ok)
        << c.texture.width << "x" << c.texture.height << "x" << c.texture.channels;
}

// The gain is 10 to the power dB/20, so -20 gives 0.1 and 2 gives 1.2589. By that rule -80 would
// still be 0.0001, but it has to be exactly 0, and so does NaN, which would otherwise turn each
// sample it multiplies into NaN.
TEST(Sound, DecibelsBecomeGainsAndMinus80IsSilence) {
  EXPECT_FLOAT_EQ(window::DecibelsToGain(0), 1);
  EXPECT_NEAR(window::DecibelsToGain(-20), 0.1f, 1e-5);
  EXPECT_NEAR(window::DecibelsToGain(2), 1.2589f, 1e-3);
  EXPECT_EQ(window::DecibelsToGain(-80), 0);
  EXPECT_EQ(window::DecibelsToGain(NAN), 0);
}

// A sine with a whole number of cycles in the block belongs to a single bin, and the value there
// is its amplitude, 0.5. A block of 1024 samples gives 512 bins.
TEST(Sound, TheSpectrumOfASinePeaksAtItsBin) {
  const int n = 1024;
  for (int bin : {8, 100, 300}) {
    std::vector<float> block(n);
    for (int i = 0; i < n; ++i) block[static_cast<std::size_t>(i)] = 0.5f * std::sin(2 * 3.14159265f * bin * i / n);
    std::vector<float> s = window::BlockSpectrum(block);
    ASSERT_EQ(s.size(), static_cast<std::size_t>(n / 2));
    auto peak = std::max_element(s.begin(), s.end()) - s.begin();
    EXPECT_EQ(peak, bin);
    EXPECT_NEAR(s[static_cast<std::size_t>(bin)], 0.5f, 0.01f);
  }
  EXPECT_TRUE(window::BlockSpectrum(std::vector<float>(1000)).empty()) << "not a power of two";
}

// Eight bins in two bands are averaged four at a time: (1 + 3 + 5 + 7) / 4 = 4, then 0.
TEST(Sound, TheWorldsSpectrumAveragesTheMeasuredBinsIntoBands) {
  engine::Audio audio;
  EXPECT_EQ(audio.Spectrum(4), std::vector<float>(4, 0.0f)) << "silence before anything played";
  audio.SetSpectrum({1, 3, 5, 7, 0, 0, 0, 0});
  EXPECT_EQ(audio.Spectrum(2), (std::vector<float>{4, 0}));
  EXPECT_EQ(audio.Spectrum(8).size(), 8u);
  EXPECT_EQ(audio.Spectrum(16).size(), 16u) << "more bands than bins repeats bins";
}

}  // namespace
}  // namespace window_test
