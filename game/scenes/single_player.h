#pragma once
// The scene "SinglePlayer": the main menu and the single-player run share it.
// The run's content and the menu's content are built by separate builders
// that hand each other the objects they need through this record.

#include "game/run/opritions.h"
#include "platform/engine/engine.h"

class Database;

namespace scenes {

struct SinglePlayerScene {
  engine::Obj canvas;              // the menu's and the run's interface root
  engine::Ref<opritions> op;       // the run manager "Op"
  engine::Obj character;           // the boat object "Character"
  engine::Ref<Database> database;  // the profile controller (menu)
};

// The run: "Op", "Character", the camera rig, the river segment templates.
void BuildRunContent(engine::World& world, SinglePlayerScene& scene);
// The main menu's windows and controllers.
void BuildMenuContent(engine::World& world, SinglePlayerScene& scene);

}  // namespace scenes
