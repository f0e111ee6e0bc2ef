#pragma once
// Checks of drawn frames that hold on any driver: a frame against a small
// reference image with a per-pixel tolerance and a bounded share of pixels
// that differ, and probes of what a region shows.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/presentation.h"

namespace shots {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// The pixel at (x, y) (RGB texture).
Rgb At(const engine::Texture& frame, int x, int y);
// The mean colour of a rectangle.
Rgb Mean(const engine::Texture& frame, int x0, int y0, int x1, int y1);
// Pixels of the rectangle that differ from `background` by more than `by` in some channel.
int Ink(const engine::Texture& frame, int x0, int y0, int x1, int y1, Rgb background, int by = 60);
// The rightmost / leftmost column of the rectangle holding ink (-1 when none).
int RightmostInk(const engine::Texture& frame, int x0, int y0, int x1, int y1, Rgb background, int by = 60);
int LeftmostInk(const engine::Texture& frame, int x0, int y0, int x1, int y1, Rgb background, int by = 60);

// `frame` shrunk by `factor` in each direction (mean of each block).
engine::Texture Shrink(const engine::Texture& frame, int factor);

// Compares `frame`, shrunk to a quarter, with the reference PNG `name` in
// `folder`: at most `share` of its pixels may differ by more than `tolerance`
// in a channel. With $VORKAN_WRITE_REFERENCES set the reference is written
// instead (and the check fails, so that a run never passes on a fresh image).
// With $VORKAN_SAVE_FRAMES naming a folder the whole frame is kept there too.
testing::AssertionResult MatchesReference(const engine::Texture& frame, const std::filesystem::path& folder,
                                          const std::string& name, int tolerance = 40, double share = 0.04);

}  // namespace shots
