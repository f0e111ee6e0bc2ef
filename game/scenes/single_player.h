#pragma once
// The scene "SinglePlayer": the main menu and the single-player run share it.
// The run's content and the menu's content are built by separate builders
// that hand each other the objects they need through this record.

#include "game/run/opritions.h"
#include "platform/engine/engine.h"

class Database;
class ErrorsMasseges;
class FullCharacterSkinning;

namespace scenes {

struct SinglePlayerScene {
  engine::Obj canvas;              // the menu's and the run's interface root
  engine::Ref<opritions> op;       // the run manager "Op"
  engine::Obj character;           // the boat object "Character"
  engine::Ref<Database> database;  // the profile controller (menu)
  engine::Obj error_box;           // the error box window
  engine::Ref<ErrorsMasseges> errors;                 // its panel controller
  engine::Ref<FullCharacterSkinning> full_character;  // the character shown in the menu
  engine::Obj loading_overlay;     // covers the menu until the profile is read
  engine::Obj menu;                // the main menu's root "MainMenu"
};

// The run: "Op", "Character", the camera rig, the river segment templates.
void BuildRunContent(engine::World& world, SinglePlayerScene& scene);
// The main menu's windows and controllers: sign-in, profile, loading overlay,
// settings, gift cards, error box.
void BuildMenuContent(engine::World& world, SinglePlayerScene& scene);
// The character in the menu and in the boat, with every appearance item.
void BuildAppearanceContent(engine::World& world, SinglePlayerScene& scene);
// The store window and the bag window.
void BuildStoreContent(engine::World& world, SinglePlayerScene& scene);
// Both ad networks' controllers, the ad screen and the ad buttons.
void BuildAdsContent(engine::World& world, SinglePlayerScene& scene);

}  // namespace scenes
