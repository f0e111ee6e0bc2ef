#pragma once
// The run's objects in the scene "SinglePlayer", as builders make them and as
// tests and bots look them up (by name, like a player finds them on screen).

#include <memory>

#include "game/run/CharacterScript.h"
#include "game/run/opritions.h"
#include "platform/engine/engine.h"
#include "platform/input/fingers.h"

namespace scenes::run {

// Names of the run's interface objects, children of "RunHUD".
inline constexpr const char* kHud = "RunHUD";
inline constexpr const char* kStartButton = "StartButton";
inline constexpr const char* kReviveWindow = "ReviveWindow";
inline constexpr const char* kGoBanner = "GoBanner";
inline constexpr const char* kSteerHint = "SteerHint";
inline constexpr const char* kWatchAd = "WatchAd";
inline constexpr const char* kDecline = "Decline";
inline constexpr const char* kDynamicJoystick = "DynamicJoistick";
inline constexpr const char* kFixedJoystick = "FixedJoistick";
inline constexpr const char* kArrows = "Arrows";
inline constexpr const char* kRightButton = "Right";
inline constexpr const char* kLeftButton = "Left";

// The interface of the run; every field is set by BuildRunHud.
struct RunHud {
  engine::Obj root, start_button, fish_text, diamond_text;
  engine::Obj dynamic_joystick, fixed_joystick, arrows, right_button, left_button;
  engine::Obj revive_window, watch_ad, decline, pause_button, pause_window;
  engine::Obj go_banner, steer_hint;  // shown as the run starts; they go by themselves
};

// The HUD under `canvas`: start button, counters, both joysticks, the arrows,
// the pause window and the revive window (listeners are wired by WireRunHud).
RunHud BuildRunHud(engine::World& world, engine::Obj canvas);
// The boat "Character" with its hull "BOAT"/"boat"/"Point1", its trigger
// volumes and effects, driven by the controls of `hud`.
engine::Ref<CharacterScript> BuildBoat(engine::World& world, const RunHud& hud, engine::Ref<opritions> op);
// The camera rig "CameraRig" that follows `boat` at the sideways offset
// `add_it`, with its camera "Main Camera" looking down the river from behind;
// returns the rig's animator.
engine::Ref<engine::Animator> BuildCameraRig(engine::World& world, engine::Obj boat, float add_it);
// The same rig as a template, following nothing until its boat is set (the
// online racer spawns one for itself).
engine::Template CameraRigTemplate();
// Binds the HUD's buttons to the run manager and the boat.
void WireRunHud(const RunHud& hud, engine::Ref<opritions> op, engine::Ref<CharacterScript> boat);

// What tests and bots look up.
struct RunObjects {
  engine::Obj character;
  engine::Ref<CharacterScript> boat;
  engine::Ref<opritions> op;
  engine::Obj hud;
  engine::Obj Part(const char* name) const { return hud ? hud.Child(name) : engine::Obj(); }
};
// The run's objects of the loaded scene (empty handles when it has none).
RunObjects FindRunObjects(engine::World& world);
// A thumb on the controls of control mode `mode`: the dynamic joystick (0),
// the arrows (1) or the fixed joystick (2); none for other modes.
std::shared_ptr<input::Steering> ThumbForMode(engine::World& world, int mode, int pointer_id = 0);

}  // namespace scenes::run
