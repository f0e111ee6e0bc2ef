#pragma once
// The names of the game's scenes, in build order: the start-up tip screen
// (0), the title screen (1), the main menu with the single-player run (2)
// and the online race (3). Every loader names a scene through this table.

inline constexpr const char* kStartScene = "Start";
inline constexpr const char* kTitleScene = "SampleScene";
inline constexpr const char* kSinglePlayerScene = "SinglePlayer";
inline constexpr const char* kOnlineScene = "MuiltyplayerMode";

// Build index of kSinglePlayerScene.
inline constexpr int kSinglePlayerSceneIndex = 2;
