#pragma once
// The numbers of the online race that more than one of its components use.

namespace race {

// The course runs from z 0 to the finish line; the progress map spans it.
inline constexpr float kCourseLength = 402.88f;
inline constexpr float kFinishZ = kCourseLength;
// The fastest a boat goes (the harpoon boost), in units a second.
inline constexpr float kTopSpeed = 7.0f;
// How near the finish line the opponent's copy must last have been seen for
// its finish to be believed (a boost covers 7 units a second; positions come
// 20 times a second, corrections every 10 s).
inline constexpr float kFinishReach = 15.0f;
// Where a reported position may lie: the course, with room behind the start
// (a revive goes 5 back) and for the coast past the line.
inline constexpr float kLowestZ = -10.0f;
inline constexpr float kHighestZ = kCourseLength + 20.0f;

// Lanes and the pre-race camera of the first and the second racer in a room.
inline constexpr float kFirstLane = 0.4f, kSecondLane = -0.4f;
inline constexpr float kFirstCameraZ = 2.4f, kSecondCameraZ = 0.5f;
inline constexpr float kStartY = 0.15f;

// The racer is spawned this long after the room was joined.
inline constexpr double kSpawnDelay = 0.1;
// The countdown: a pause, then the timer display.
inline constexpr double kCountdownPause = 1.5, kCountdownTimer = 3.0;
// The opponent may ask for the racer's info again at most this often.
inline constexpr double kResendInterval = 1.0;

}  // namespace race
