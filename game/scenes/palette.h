#pragma once
// The game's colours in one place, so the river, what floats on it and what
// the player wears look of one piece: muted greens and browns for the banks
// and the roadblocks, warm oranges and cool cyans for what is collected, and
// the items' own colours strong enough to tell apart on the small rider.

#include "platform/engine/math.h"

namespace palette {

using engine::Color;

// The river, its banks and what is on them.
inline constexpr Color kWater{0.2f, 0.45f, 0.6f, 1};
inline constexpr Color kBank{0.35f, 0.5f, 0.2f, 1};
inline constexpr Color kLog{0.45f, 0.3f, 0.15f, 1};
inline constexpr Color kRock{0.4f, 0.4f, 0.42f, 1};
inline constexpr Color kFish{1.0f, 0.55f, 0.1f, 1};
inline constexpr Color kDiamond{0.3f, 0.9f, 1.0f, 1};
inline constexpr Color kHarp{0.8f, 0.8f, 0.85f, 1};
inline constexpr Color kTree{0.1f, 0.4f, 0.15f, 1};
inline constexpr Color kReeds{0.5f, 0.6f, 0.2f, 1};
inline constexpr Color kDiamondMarker{1, 1, 1, 0.6f};
inline constexpr Color kBuffalo{0.25f, 0.2f, 0.15f, 1};
inline constexpr Color kFlamingo{1.0f, 0.5f, 0.7f, 1};
inline constexpr Color kCreature{0.15f, 0.3f, 0.2f, 1};
inline constexpr Color kHull{0.6f, 0.35f, 0.2f, 1};  // the run's own boat

// The character's items (the store's boats, head cloths, mustaches, rosaries,
// glasses) and the body's parts, by the name of their object.
inline constexpr Color kBoatPlain{0.55f, 0.38f, 0.22f, 1};  // "Boat 0 Plain"
inline constexpr Color kBoatReed{0.78f, 0.72f, 0.38f, 1};  // "Boat 1 Reed"
inline constexpr Color kBoatSkiff{0.2f, 0.45f, 0.75f, 1};  // "Boat 2 Skiff"
inline constexpr Color kBoatCanoe{0.8f, 0.15f, 0.12f, 1};  // "Boat 3 Canoe"
inline constexpr Color kBoatTwinHull{0.95f, 0.95f, 0.9f, 1};  // "Boat 4 Twin hull"
inline constexpr Color kBoatRaft{0.6f, 0.5f, 0.3f, 1};  // "Boat 5 Raft"
inline constexpr Color kBoatGolden{0.95f, 0.78f, 0.2f, 1};  // "Boat 6 Golden"
inline constexpr Color kBoatBarge{0.3f, 0.3f, 0.32f, 1};  // "Boat 7 Barge"
inline constexpr Color kBoatGift{0.85f, 0.3f, 0.7f, 1};  // "Boat 8 Gift"
inline constexpr Color kBoatMoon{0.7f, 0.75f, 0.95f, 1};  // "Boat 9 Moon"
inline constexpr Color kBoatRoyal{0.45f, 0.1f, 0.55f, 1};  // "Boat 10 Royal"
inline constexpr Color kBeard{0.15f, 0.1f, 0.05f, 1};  // "Beard"
inline constexpr Color kShortHair{0.1f, 0.07f, 0.05f, 1};  // "Short hair"
inline constexpr Color kLongHair{0.12f, 0.08f, 0.06f, 1};  // "Long hair"
inline constexpr Color kEarrings{0.95f, 0.8f, 0.25f, 1};  // "Earrings"
inline constexpr Color kHeadClothPlain{0.92f, 0.92f, 0.88f, 1};  // "HeadCloth 0 Plain"
inline constexpr Color kHeadClothWhite{1, 1, 1, 1};  // "HeadCloth 1 White"
inline constexpr Color kHeadClothRed{0.85f, 0.1f, 0.1f, 1};  // "HeadCloth 2 Red"
inline constexpr Color kHeadClothGreen{0.1f, 0.6f, 0.25f, 1};  // "HeadCloth 3 Green"
inline constexpr Color kHeadClothBlack{0.05f, 0.05f, 0.05f, 1};  // "HeadCloth 4 Black"
inline constexpr Color kHeadClothChecked{0.75f, 0.2f, 0.2f, 1};  // "HeadCloth 5 Checked"
inline constexpr Color kHeadClothGolden{0.95f, 0.8f, 0.2f, 1};  // "HeadCloth 6 Golden"
inline constexpr Color kMostochThin{0.1f, 0.07f, 0.05f, 1};  // "Mostoch 0 Thin"
inline constexpr Color kMostochThick{0.1f, 0.07f, 0.05f, 1};  // "Mostoch 1 Thick"
inline constexpr Color kMostochGrey{0.6f, 0.6f, 0.6f, 1};  // "Mostoch 2 Grey"
inline constexpr Color kRosariesBlack{0.08f, 0.08f, 0.08f, 1};  // "Rosaries 0 Black"
inline constexpr Color kRosariesWooden{0.5f, 0.3f, 0.15f, 1};  // "Rosaries 1 Wooden"
inline constexpr Color kRosariesAmber{0.95f, 0.6f, 0.1f, 1};  // "Rosaries 2 Amber"
inline constexpr Color kGlassReading{0.6f, 0.8f, 0.9f, 1};  // "Glass 0 Reading"
inline constexpr Color kGlassSun{0.05f, 0.05f, 0.05f, 1};  // "Glass 1 Sun"
inline constexpr Color kPipe{0.4f, 0.25f, 0.1f, 1};  // "Pipe"
inline constexpr Color kFishingRod{0.3f, 0.2f, 0.1f, 1};  // "Fishing rod"
inline constexpr Color kBody{1, 1, 1, 1};  // "Body"
inline constexpr Color kBody2{0.9f, 0.65f, 0.15f, 1};  // "Body2"
inline constexpr Color kHead{1, 1, 1, 1};  // "Head"

}  // namespace palette
