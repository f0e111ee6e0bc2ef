/*
 * Measures regions of a rendered frame and compares whole frames with stored PNG references. The
 * measuring functions read pixels through At and take half-open rectangles, so x1 and y1 are
 * excluded. MatchesReference shrinks the frame, then either writes it as the new reference or
 * counts the pixels that differ from the stored one. Two environment variables switch on the
 * saving and the writing.
 */
#include "tests/platform/window/screenshots.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/media/png_codec.h"

namespace shots {

// Coordinates outside the frame give the nearest edge pixel. The frame needs at least one pixel
// and three channels, since three values are read from the computed index.
Rgb At(const engine::Texture& f, int x, int y) {
  x = std::clamp(x, 0, f.width - 1);
  y = std::clamp(y, 0, f.height - 1);
  const std::size_t i = (static_cast<std::size_t>(y) * f.width + x) * f.channels;
  return {f.pixels[i], f.pixels[i + 1], f.pixels[i + 2]};
}

// Averages each channel with integer division, so fractions are cut off. Parts of the rectangle
// beyond the frame count repeated edge pixels, and an empty rectangle gives a default Rgb instead
// of dividing by zero.
Rgb Mean(const engine::Texture& f, int x0, int y0, int x1, int y1) {
  long r = 0, g = 0, b = 0, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Rgb p = At(f, x, y);
      r += p.r;
      g += p.g;
      b += p.b;
      ++n;
    }
  if (n == 0) return {};
  return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

namespace {
// One channel off by more than the limit is enough; a difference of exactly by still counts as
// equal.
bool Differs(Rgb a, Rgb b, int by) {
  return std::abs(a.r - b.r) > by || std::abs(a.g - b.g) > by || std::abs(a.b - b.b) > by;
}
}  // namespace

int Ink(const engine::Texture& f, int x0, int y0, int x1, int y1, Rgb background, int by) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += Differs(At(f, x, y), background, by) ? 1 : 0;
  return n;
}

// Scans columns from the right and stops at the first with a differing pixel; -1 means the
// rectangle holds background only.
int RightmostInk(const engine::Texture& f, int x0, int y0, int x1, int y1, Rgb background, int by) {
  for (int x = x1 - 1; x >= x0; --x)
    for (int y = y0; y < y1; ++y)
      if (Differs(At(f, x, y), background, by)) return x;
  return -1;
}

int LeftmostInk(const engine::Texture& f, int x0, int y0, int x1, int y1, Rgb background, int by) {
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y)
      if (Differs(At(f, x, y), background, by)) return x;
  return -1;
}

// Turns each factor by factor block into its mean colour, always with three channels. Leftover
// columns and rows are dropped: a width of 1283 with factor 4 gives 320, and the last 3 columns
// are not read.
engine::Texture Shrink(const engine::Texture& f, int factor) {
  engine::Texture out(f.width / factor, f.height / factor, 3, f.name);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      Rgb m = Mean(f, x * factor, y * factor, (x + 1) * factor, (y + 1) * factor);
      std::size_t i = (static_cast<std::size_t>(y) * out.width + x) * 3;
      out.pixels[i] = static_cast<std::uint8_t>(m.r);
      out.pixels[i + 1] = static_cast<std::uint8_t>(m.g);
      out.pixels[i + 2] = static_cast<std::uint8_t>(m.b);
    }
  return out;
}

testing::AssertionResult MatchesReference(const engine::Texture& frame, const std::filesystem::path& folder,
                                          const std::string& name, int tolerance, double share) {
  // Averaging 4x4 blocks dampens small rendering differences: one pixel off by 160 in a channel
  // moves its block by only 160 / 16 = 10.
  engine::Texture small = Shrink(frame, 4);
  const std::filesystem::path path = folder / (name + ".png");
  if (const char* keep = std::getenv("VORKAN_SAVE_FRAMES")) {  // the whole frame, for a person to look at
    std::vector<std::uint8_t> png = media::EncodePng(frame);
    std::ofstream(std::filesystem::path(keep) / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  if (std::getenv("VORKAN_WRITE_REFERENCES")) {
    std::filesystem::create_directories(folder);
    std::vector<std::uint8_t> png = media::EncodePng(small);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Fails even after writing, so a run that replaces references cannot pass for a comparison.
    return testing::AssertionFailure() << "wrote the reference " << path;
  }
  // A file that cannot be opened throws nothing and leaves bytes empty, so a missing reference is
  // handled by the decoding check below.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto reference = media::DecodePng(bytes, &error);
  if (!reference) return testing::AssertionFailure() << "no reference " << path << ": " << error;
  // Sizes must agree before the loop, because At would clamp into a smaller reference and compare
  // unrelated pixels.
  if (reference->width != small.width || reference->height != small.height)
    return testing::AssertionFailure() << "the frame is " << small.width << "x" << small.height << " shrunk, the reference "
                                       << reference->width << "x" << reference->height;
  long differing = 0;
  for (int y = 0; y < small.height; ++y)
    for (int x = 0; x < small.width; ++x) differing += Differs(At(small, x, y), At(*reference, x, y), tolerance) ? 1 : 0;
  // A 1280x720 frame shrinks to 320x180, or 57600 pixels, so a share of 0.01 allows 576 of them to
  // differ; exactly that many still passes.
  const double seen = static_cast<double>(differing) / (static_cast<double>(small.width) * small.height);
  if (seen > share)
    return testing::AssertionFailure() << name << ": " << seen * 100 << " % of the pixels differ (at most "
                                       << share * 100 << " % may)";
  return testing::AssertionSuccess();
}

}  // namespace shots
