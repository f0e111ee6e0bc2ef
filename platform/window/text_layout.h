#pragma once
// Lays a label's text out in its box: lines split at '\n' and wrapped at
// spaces to the box's width, shrunk (down to 40 %) when they still do not
// fit. Text is in visual order already (the shaper's output), so a
// right-to-left line is wrapped from its right end and drawn right-aligned.

#include <functional>
#include <string>
#include <vector>

namespace window {

enum class Align { Left, Center, Right };

struct TextLine {
  std::u32string text;
  float width = 0;  // in the laid-out size's pixels
};

struct TextLayout {
  std::vector<TextLine> lines;
  float scale = 1;  // of the requested font size
  bool right_to_left = false;
};

// True when `text` holds Arabic letters (drawn right to left).
bool IsRightToLeft(const std::u32string& text);

// `advance(cp, scale)` is the width of one code point at that share of the
// font size; `line_height` of one line at the full size.
TextLayout LayOutText(const std::u32string& text, float box_width, float box_height, float line_height,
                      const std::function<float(char32_t, float)>& advance);

}  // namespace window
