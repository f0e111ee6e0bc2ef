#pragma once
// The start values of the single-player run, in one place. The run grows
// harder on its own while it moves (per second: boat Speed +0.016,
// SpeedRotation +0.005, creature and buffalo +0.009), so these set how it
// feels at the start; after about two minutes the boat is twice as fast and
// the log gates leave barely enough time to switch lanes.

namespace scenes::run_config {

// Boat forward factor: 1.6 x 3.5 = 5.6 units/s at the start (a segment in
// 5.5 s, about 1.8 s between log rows); 3.5 (12.3 units/s) after two minutes.
inline constexpr float kSpeed = 1.6f;
// Boat sideways factor: 2.3 x 0.65 x 2.4 = 3.6 units/s at the start, enough to
// cross half the river between two log rows; 4.5 units/s after two minutes.
inline constexpr float kSpeedRotation = 2.4f;
// Creature swimming speed: 1.2 units/s (its animation at 0.7) at the start,
// 2.3 units/s after two minutes.
inline constexpr float kVorkanSpeed = 1.2f;
// Buffalo walking speed: 1.0 units/s, so a buffalo that starts on the bank
// when its segment is laid is mid-river when the boat arrives.
inline constexpr float kBuffaloSpeed = 1.0f;
// The first creature segment shows its creature from 1.5 (after 33 s of moving).
inline constexpr float kCreatureGateEarly = 1.5f;
// The creatures of the rock garden and the log gates show from 2.1 (after 100 s of moving).
inline constexpr float kCreatureGateLate = 2.1f;
// Distance ahead of the boat for the next segment (31.1 with the fixed 11.8).
inline constexpr float kPoint = 19.3f;
// Camera rig sideways offset: 0.8 keeps the boat's x.
inline constexpr float kCameraAddIt = 0.8f;

// River layout (scene geometry, not difficulty).
inline constexpr float kSegmentLength = 31.1f;   // equal to the creation distance: no gap, no overlap
inline constexpr float kSegmentOverlap = 3.0f;   // water and banks reach this far back under the previous segment
inline constexpr float kRiverHalfWidth = 4.0f;   // the banks' inner faces are at x = +-4
inline constexpr float kTriggerZ = 0.8f;         // the segment trigger, just past the segment's start

}  // namespace scenes::run_config
