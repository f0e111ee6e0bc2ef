#include "game/scenes/icons.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "game/scenes/painted_sprite.h"
#include "game/scenes/palette.h"

namespace ui {

namespace {

constexpr int kSize = 64;     // pixels a side
constexpr int kSamples = 4;   // per pixel and direction, for smooth edges

// The colour of the picture at (x, y) in [0, 1]², transparent outside it.
using Painter = std::function<engine::Color(float x, float y)>;

// Paints a square RGBA sprite, each pixel the mean of kSamples² samples.
std::shared_ptr<engine::Sprite> Paint(const std::string& name, const Painter& paint) {
  return PaintedSprite(name, kSize, kSize, 4, [&](int x, int y, std::uint8_t* p) {
    float r = 0, g = 0, b = 0, a = 0;
    for (int sy = 0; sy < kSamples; ++sy) {
      for (int sx = 0; sx < kSamples; ++sx) {
        engine::Color c = paint((static_cast<float>(x) + (sx + 0.5f) / kSamples) / kSize,
                                (static_cast<float>(y) + (sy + 0.5f) / kSamples) / kSize);
        r += c.r * c.a;
        g += c.g * c.a;
        b += c.b * c.a;
        a += c.a;
      }
    }
    const auto byte = ChannelByte;
    // Colours are kept unpremultiplied: the mean of the covered samples.
    p[0] = byte(a > 0 ? r / a : 0);
    p[1] = byte(a > 0 ? g / a : 0);
    p[2] = byte(a > 0 ? b / a : 0);
    p[3] = byte(a / (kSamples * kSamples));
  });
}

constexpr engine::Color kClear{0, 0, 0, 0};

engine::Color Darker(engine::Color c, float by) { return {c.r * by, c.g * by, c.b * by, c.a}; }

// A fish swimming left: an oval body, a forked tail and an eye.
engine::Color Fish(float x, float y) {
  const float bx = (x - 0.42f) / 0.33f, by = (y - 0.5f) / 0.21f;
  const bool body = bx * bx + by * by <= 1;
  const float tail_x = x - 0.68f;  // the tail widens from its root to its end
  const bool tail = tail_x >= 0 && x <= 0.95f && std::fabs(y - 0.5f) <= 0.06f + tail_x * 0.85f &&
                    !(x > 0.86f && std::fabs(y - 0.5f) < (x - 0.86f) * 1.2f);
  const float ex = x - 0.26f, ey = y - 0.45f;
  if (body && ex * ex + ey * ey <= 0.045f * 0.045f) return {0.08f, 0.05f, 0.02f, 1};
  if (body) return by < -0.25f ? palette::kFish : Darker(palette::kFish, 0.88f);
  if (tail) return Darker(palette::kFish, 0.8f);
  return kClear;
}

// A cut diamond: a flat crown over a pointed pavilion, its facets in two shades.
engine::Color Diamond(float x, float y) {
  const float dx = std::fabs(x - 0.5f);
  constexpr float kTop = 0.2f, kGirdle = 0.38f, kTip = 0.86f;
  const bool crown = y >= kTop && y <= kGirdle && dx <= 0.26f + (y - kTop) / (kGirdle - kTop) * 0.16f;
  const bool pavilion = y > kGirdle && y <= kTip && dx <= 0.42f * (kTip - y) / (kTip - kGirdle);
  if (crown) return dx < 0.12f ? engine::Color{0.75f, 0.98f, 1, 1} : palette::kDiamond;
  if (pavilion) return x < 0.5f ? palette::kDiamond : Darker(palette::kDiamond, 0.75f);
  return kClear;
}

// Distance from (x, y) to the segment from (ax, ay) to (bx, by).
float ToSegment(float x, float y, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// A green disc with a white tick: a state that is on, a choice that is made.
engine::Color Tick(float x, float y) {
  const float r = std::hypot(x - 0.5f, y - 0.5f);
  if (r > 0.46f) return kClear;
  const float stroke = std::min(ToSegment(x, y, 0.27f, 0.52f, 0.44f, 0.68f), ToSegment(x, y, 0.44f, 0.68f, 0.74f, 0.34f));
  return stroke < 0.065f ? engine::Color{1, 1, 1, 1} : engine::Color{0.15f, 0.68f, 0.38f, 1};
}

}  // namespace

const std::shared_ptr<engine::Sprite>& TickIcon() {
  static const std::shared_ptr<engine::Sprite> icon = Paint("TickIcon", Tick);
  return icon;
}

const std::shared_ptr<engine::Sprite>& FishIcon() {
  static const std::shared_ptr<engine::Sprite> icon = Paint("FishIcon", Fish);
  return icon;
}

const std::shared_ptr<engine::Sprite>& DiamondIcon() {
  static const std::shared_ptr<engine::Sprite> icon = Paint("DiamondIcon", Diamond);
  return icon;
}

}  // namespace ui
