#pragma once
// The game's colours drawn in code, from the same palette as the models'
// (assets/models/make_models.py): the water, the pickups' icons, the
// rider's skins and the colours its cloths are woven from.

#include "platform/engine/math.h"

namespace palette {

using engine::Color;

// The river and the pickups' icons (what floats on the river is the models').
inline constexpr Color kWater{0.18f, 0.56f, 0.72f, 1};  // #2E8FB8
inline constexpr Color kFish{0.953f, 0.612f, 0.071f, 1};  // #F39C12
inline constexpr Color kDiamond{0.365f, 0.678f, 0.886f, 1};  // #5DADE2
inline constexpr Color kDiamondMarker{1, 1, 1, 0.6f};

// The interface: the primary (main action) and secondary buttons, and the
// text on a secondary one.
inline constexpr Color kPrimary{0.961f, 0.718f, 0, 1};     // #F5B700
inline constexpr Color kSecondary{0.18f, 0.56f, 0.72f, 1};  // #2E8FB8
inline constexpr Color kOnSecondary{1, 1, 1, 1};

// Models carry their own colours (assets/models); a shape showing one is
// tinted by white, which leaves them as they are.
inline constexpr Color kModelTint{1, 1, 1, 1};

// The rider's skins and the colours its cloths are woven from.
inline constexpr Color kSkinLight{0.945f, 0.761f, 0.490f, 1};  // #F1C27D
inline constexpr Color kSkinTan{0.776f, 0.525f, 0.259f, 1};    // #C68642
inline constexpr Color kSkinBrown{0.553f, 0.333f, 0.141f, 1};  // #8D5524
inline constexpr Color kSkinDark{0.361f, 0.227f, 0.129f, 1};   // #5C3A21
inline constexpr Color kCanvas{0.910f, 0.839f, 0.690f, 1};     // #E8D6B0
inline constexpr Color kSand{0.851f, 0.761f, 0.561f, 1};       // #D9C28F
inline constexpr Color kWhite{0.957f, 0.957f, 0.957f, 1};      // #F4F4F4
inline constexpr Color kPaintRed{0.753f, 0.224f, 0.169f, 1};   // #C0392B
inline constexpr Color kPaintBlue{0.141f, 0.443f, 0.639f, 1};  // #2471A3
inline constexpr Color kPaintYellow{0.945f, 0.769f, 0.059f, 1};  // #F1C40F
inline constexpr Color kGold{0.831f, 0.686f, 0.216f, 1};       // #D4AF37
inline constexpr Color kPurple{0.490f, 0.235f, 0.596f, 1};     // #7D3C98
inline constexpr Color kOlive{0.42f, 0.47f, 0.24f, 1};
inline constexpr Color kGrey{0.55f, 0.56f, 0.58f, 1};
inline constexpr Color kNight{0.17f, 0.24f, 0.45f, 1};

}  // namespace palette
