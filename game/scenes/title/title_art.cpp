#include "game/scenes/title/title_art.h"

#include <algorithm>
#include <cmath>

#include "game/scenes/appearance/appearance_parts.h"
#include "game/scenes/painted_sprite.h"
#include "game/scenes/run/run_pieces.h"
#include "game/scenes/ui_builder.h"

namespace scenes {

namespace {

using engine::Color;

constexpr Color kDawnSky{0.99f, 0.80f, 0.62f, 1};
constexpr Color kSunCore{1.0f, 0.93f, 0.55f, 1};
constexpr Color kSunEdge{0.96f, 0.55f, 0.20f, 1};
constexpr Color kWaveDeep{0.18f, 0.56f, 0.72f, 1};  // #2E8FB8
constexpr Color kWaveMid{0.31f, 0.70f, 0.85f, 1};   // #4FB3D9
constexpr Color kFoam{0.75f, 0.91f, 0.95f, 1};      // #BFE8F2
constexpr Color kInk{0.106f, 0.149f, 0.192f, 1};    // #1B2631
constexpr Color kClear{0, 0, 0, 0};

Color Mix(Color a, Color b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The emblem at (x, y) in [0, 1]²: a sun rising behind three bands of waves
// and a boat's dark hull on the water, inside a rounded badge.
Color Emblem(float x, float y) {
  const float rx = std::fabs(x - 0.5f) - 0.42f, ry = std::fabs(y - 0.5f) - 0.36f;
  const float corner = std::hypot(std::max(rx, 0.0f), std::max(ry, 0.0f));
  if (corner > 0.08f) return kClear;
  const float edge = std::max(std::min(std::max(rx, ry), 0.0f) + corner, -1.0f);
  if (edge > 0.06f) return kInk;  // the badge's rim
  // The waves: sine bands from the middle down.
  const float wave = 0.58f + 0.025f * std::sin(x * 25.0f);
  if (y > wave) {
    const float band = (y - wave) / (0.9f - wave);
    const float crest = std::sin((x * 18 + band * 9)) * 0.5f + 0.5f;
    Color c = Mix(kWaveMid, kWaveDeep, band);
    if (crest > 0.9f && band < 0.7f) c = kFoam;
    // The boat: a dark crescent hull sitting on the first wave.
    const float bx = (x - 0.5f) / 0.2f, by = (y - wave) / 0.06f;
    if (by < 1 && bx * bx + by * by < 1) return kInk;
    return c;
  }
  const float sun = std::hypot(x - 0.5f, (y - 0.6f) * 1.1f);
  if (sun < 0.27f) return Mix(kSunCore, kSunEdge, sun / 0.27f);
  // The rider, a small silhouette standing in the boat against the sun.
  if (std::fabs(x - 0.47f) < 0.022f && y > wave - 0.15f && y < wave) return kInk;
  if (std::hypot(x - 0.47f, y - (wave - 0.18f)) < 0.035f) return kInk;
  return Mix({1.0f, 0.87f, 0.70f, 1}, kDawnSky, 1 - y);
}

const std::shared_ptr<engine::Sprite>& LogoEmblem() {
  static const std::shared_ptr<engine::Sprite> sprite = [] {
    constexpr int kWidth = 320, kHeight = 200, kSamples = 2;
    return ui::PaintedSprite("Logo", kWidth, kHeight, 4, [](int x, int y, std::uint8_t* p) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const Color c = Emblem((static_cast<float>(x) + (sx + 0.5f) / kSamples) / kWidth,
                                 (static_cast<float>(y) + (sy + 0.5f) / kSamples) / kHeight);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      p[0] = ui::ChannelByte(a > 0 ? r / a : 0);
      p[1] = ui::ChannelByte(a > 0 ? g / a : 0);
      p[2] = ui::ChannelByte(a > 0 ? b / a : 0);
      p[3] = ui::ChannelByte(a / (kSamples * kSamples));
    });
  }();
  return sprite;
}

}  // namespace

void BuildDawnRiver(engine::World& world, bool with_rider) {
  engine::RenderSettings& air = world.GetRender();
  air.fog = true;
  air.fog_density = 0.035f;
  air.fog_color = kDawnSky;
  engine::Obj river = world.CreateObject("River");
  run::RiverView(world, river, -10, 60);
  // The camera stands low on the water behind and beside the boat, looking
  // at it; without the boat it looks far up the river.
  engine::Obj camera = world.CreateObject("Title Camera");
  const engine::Vec3 eye{1.7f, 1.4f, -3.6f};
  const engine::Vec3 target = with_rider ? engine::Vec3{0, 0.7f, 1.2f} : engine::Vec3{0, 1.6f, 20};
  camera.SetPosition(eye);
  camera.SetRotation(engine::Quat::LookRotation((target - eye).Normalized()));
  camera.AddComponent<engine::Camera>([](engine::Camera& c) {
    c.background = kDawnSky;
    c.horizontal_fov = 62;
  });
  if (with_rider) {
    engine::Obj boat = world.CreateObject("Title Boat");
    boat.SetPosition({0, 0, 0});
    boat.SetRotation(engine::Quat::Euler(0, 155, 0));  // turned to the camera, a little aside
    BuildCharacterLook(world, boat, false);
  }
}

engine::Obj BuildLogo(engine::World& world, engine::Obj parent, engine::Vec2 at, float width) {
  const float height = width * 200 / 320;
  engine::Obj logo = ui::Icon(world, parent, "Logo", at, width, LogoEmblem());
  logo.Require<engine::Widget>().height = height;
  engine::Obj name = ui::Text(world, logo, "LogoName", "VORKAN", {at.x, at.y + height / 2 + 70}, 120, width + 200, 150);
  name.Require<engine::Label>().align = engine::TextAlign::Centered;
  name.Require<engine::Label>().color = kInk;
  return logo;
}

}  // namespace scenes
