/*
 * Breaks a text into lines for a box and finds a scale at which they fit. LayOutText cuts the text
 * into paragraphs at '\n', passes each one to Wrap at a falling scale and stops at the first scale
 * whose lines fit. Widths come from the caller's `advance`, so measuring and drawing agree only if
 * both use the same one. The direction is decided once, from the whole text, and applies to each
 * paragraph.
 */
#include "platform/window/text_layout.h"

#include "platform/text/arabic_chars.h"

namespace window {

bool IsRightToLeft(const std::u32string& text) {
  for (char32_t cp : text)
    if (text::IsArabicLetter(cp)) return true;
  return false;
}

namespace {

float Width(const std::u32string& s, float scale, const std::function<float(char32_t, float)>& advance) {
  float w = 0;
  for (char32_t cp : s) w += advance(cp, scale);
  return w;
}

// The pieces of `s` between its `separator`s, empty ones included.
std::vector<std::u32string> Split(const std::u32string& s, char32_t separator) {
  std::vector<std::u32string> pieces;
  std::u32string piece;
  for (char32_t cp : s) {
    if (cp == separator) {
      pieces.push_back(piece);
      piece.clear();
    } else {
      piece += cp;
    }
  }
  // The last piece is pushed even when empty, so "a\n" gives "a" and "", and the empty line counts
  // towards the height.
  pieces.push_back(piece);
  return pieces;
}

// Wraps one paragraph; a right-to-left one is filled from its last word (its
// logical start) backwards.
void Wrap(const std::u32string& paragraph, float box_width, float scale, bool rtl,
          const std::function<float(char32_t, float)>& advance, std::vector<TextLine>& out) {
  float full = Width(paragraph, scale, advance);
  // A box with no width left turns wrapping off.
  if (full <= box_width || box_width <= 0) {
    out.push_back({paragraph, full});
    return;
  }
  std::vector<std::u32string> words = Split(paragraph, U' ');
  if (rtl) std::reverse(words.begin(), words.end());
  std::u32string line;
  auto join = [rtl](const std::u32string& a, const std::u32string& w) {
    if (a.empty()) return w;
    return rtl ? w + U" " + a : a + U" " + w;
  };
  for (const auto& w : words) {
    std::u32string next = join(line, w);
    // With a space 5 wide, words of 60, 50 and 30 in a box of 100 give two lines: 60, then 50 + 5
    // + 30 = 85. The test for an empty line lets a word wider than the box stand alone.
    if (!line.empty() && Width(next, scale, advance) > box_width) {
      out.push_back({line, Width(line, scale, advance)});
      line = w;
    } else {
      line = next;
    }
  }
  out.push_back({line, Width(line, scale, advance)});
}

}  // namespace

TextLayout LayOutText(const std::u32string& text, float box_width, float box_height, float line_height,
                      const std::function<float(char32_t, float)>& advance) {
  TextLayout layout;
  layout.right_to_left = IsRightToLeft(text);
  std::u32string lines = text;
  std::erase(lines, U'\r');
  const std::vector<std::u32string> paragraphs = Split(lines, U'\n');
  // The scales run 1.0, 0.9 and so on to 0.4. The limit of 0.45 lies between two steps, so
  // rounding in the repeated subtraction cannot add or drop one.
  for (float scale = 1.0f;; scale -= 0.1f) {
    layout.lines.clear();
    layout.scale = scale;
    for (const auto& p : paragraphs) Wrap(p, box_width, scale, layout.right_to_left, advance, layout.lines);
    bool fits = layout.lines.size() * line_height * scale <= box_height * 1.05f;
    // Wrapping cannot narrow a single long word, so the widths are checked as well as the height.
    for (const auto& l : layout.lines) fits = fits && l.width <= box_width * 1.02f;
    if (fits || scale <= 0.45f) break;
  }
  return layout;
}

}  // namespace window
