/*
 * Puts the dressed character into the menu scene and, where there is a canvas, the buttons that
 * change it. The look comes first because the database and the button callbacks hold that same
 * reference; a click acts directly on the character or its body.
 */
#include "game/account/Database.h"
#include "game/scenes/appearance_parts.h"
#include "game/scenes/single_player.h"
#include "game/scenes/ui_builder.h"

namespace scenes {

namespace {

// The menu's appearance choices: gender (for players not signed in), skin and mustache.
void BuildAppearanceChoices(engine::World& world, engine::Obj canvas, engine::Ref<FullCharacterSkinning> full) {
  engine::Obj panel = world.CreateObject("Appearance", canvas);
  engine::Obj gender = world.CreateObject("ChangeSex", panel);
  ui::Button(world, gender, "Male", "Male", {200, 1450}, [full] { full->ChangeGender(0); }, 220, 90);
  ui::Button(world, gender, "Female", "Female", {440, 1450}, [full] { full->ChangeGender(1); }, 220, 90);
  full->ChangeSexButton = gender;

  for (int skin = 0; skin < 4; ++skin)
    ui::Button(world, panel, "Skin " + std::to_string(skin), "", {180.0f + 120.0f * skin, 1560},
               [full, skin] { full->body->Set_Skin(skin); }, 100, 80);
  for (int mustache = 0; mustache < 3; ++mustache)
    ui::Button(world, panel, "Mostoch " + std::to_string(mustache), "", {180.0f + 120.0f * mustache, 1660},
               [full, mustache] { full->body->SetMostoch(mustache); }, 100, 80);
  // The column continues the mustache row above: 180 + 120 * 3 = 540, the slot after the third
  // button.
  ui::Button(world, panel, "No Mostoch", "", {540, 1660}, [full] { full->body->SetMostoch(401); }, 100, 80);
}

}  // namespace

void BuildAppearanceContent(engine::World& world, SinglePlayerScene& scene) {
  // A scene without a character object gets a new one, so the look has a parent either way.
  engine::Obj holder = scene.character ? scene.character : world.CreateObject("Character");
  scene.full_character = BuildCharacterLook(world, holder, false);
  // The database is linked only if it was built before this call.
  if (scene.database) scene.database->fullCharacter = scene.full_character;
  if (scene.canvas) BuildAppearanceChoices(world, scene.canvas, scene.full_character);
}

}  // namespace scenes
