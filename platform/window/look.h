#pragma once
// How the window lights and tints what the game shows: the one light, the
// ambient share, the water's ripples, the interface's pressed tint and the
// letterbox bars. The colours of the game's own things are the game's.

#include "platform/engine/math.h"

namespace window::look {

// Direction the sunlight travels (from above, behind the left shoulder).
inline constexpr engine::Vec3 kSunDirection{0.35f, -1.0f, 0.45f};
inline constexpr float kAmbient = 0.58f;  // light every face gets
inline constexpr float kSun = 0.52f;      // added on faces turned to the sun
// The water: how strong its ripples are, how dense and how fast they flow.
inline constexpr float kRippleStrength = 0.12f;
inline constexpr float kRippleDensity = 1.7f;
inline constexpr float kRippleSpeed = 1.4f;
// Corner radius of plain panels and buttons, in canvas pixels (at most a
// quarter of their shorter side).
inline constexpr float kCornerRadius = 18;
// Buttons held down are drawn this much darker.
inline constexpr float kPressedTint = 0.72f;
// A button's darker edge under its face, in canvas pixels, and its shade.
inline constexpr float kButtonEdge = 6;
inline constexpr float kButtonEdgeShade = 0.78f;
// How much larger the Arabic face is set than the Latin one at a font size.
inline constexpr float kArabicScale = 1.3f;
// What an empty field says it wants, in grey beside the typed text's near-black.
inline constexpr engine::Color kPlaceholder{0.5f, 0.52f, 0.56f, 1};
// A label whose colour is this close in lightness to the plain panel under it
// is drawn in white (on dark panels) or near-black (on light ones) instead,
// so that text stays readable whatever panel a window puts it on.
inline constexpr float kLeastTextContrast = 0.3f;
// The bars beside a letterboxed canvas.
inline constexpr engine::Color kBars{0.05f, 0.06f, 0.08f, 1};
// The object name whose plane is drawn as flowing water.
inline constexpr const char* kWaterName = "Water";

}  // namespace window::look
