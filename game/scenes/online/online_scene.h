#pragma once
// The online race's scene content: the networked racer template "Character",
// the course, and the scene "MuiltyplayerMode" with its match controller.

#include "platform/engine/engine.h"

class CourseWindow;
class MuiltyplayerMode;
class OnlineOpritions;

namespace scenes::online {

// Names of the race scene's interface objects, as tests and bots look them up.
inline constexpr const char* kRaceHud = "RaceHUD";
inline constexpr const char* kWinPanel = "Win";
inline constexpr const char* kLosePanel = "Lose";
inline constexpr const char* kReviveButton = "ReviveButton";
inline constexpr const char* kRecorderButton = "RecorderButton";
inline constexpr const char* kMuteButton = "MuteAnemyButton";
inline constexpr const char* kMatchProblem = "MatchProblem";
inline constexpr const char* kMenuButton = "MenuButton";  // on the result panels
// The emoji buttons are "Emoji0" to "Emoji5".
inline constexpr int kEmojiFaces = 6;

// The networked racer: the components of both the owner's racer and the
// opponent's copy (the copy's are on), its look, its trigger volume two
// levels below the root, its transform synchronizer and its "Speaker".
engine::Template RacerTemplate();

// The course of the race, laid whole from z 0, and the finish line at its
// end; returns what keeps the water near the racers live (its match
// controller is set by the scene).
engine::Ref<CourseWindow> BuildRaceCourse(engine::World& world);

// The menu's multiplayer button with its matching look, and the surviving
// "Muiltyplayer" object (with the white cover) it drives; returns the live
// matchmaking controller (the one that survived from before, or this one).
engine::Ref<MuiltyplayerMode> BuildMultiplayerButton(engine::World& world, engine::Obj menu);

}  // namespace scenes::online
