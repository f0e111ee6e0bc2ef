#include "game/appearance/Character1_Skinning.h"
#include "game/appearance/FullCharacterSkinning.h"
#include "game/scenes/appearance/appearance_parts.h"
#include "game/scenes/palette.h"
#include "game/scenes/show_when_uncovered.h"
#include "game/scenes/state_look.h"
#include "game/scenes/single_player.h"
#include "game/scenes/ui_builder.h"
#include "game/shell/setting_keys.h"

namespace scenes {

namespace {

// The menu's appearance choices: gender (for players not signed in), skin and
// mustache, in a window of their own. Widgets take taps in the order they are
// made, and this content is made after the menu's windows: an always-shown
// choice would sit over their buttons. Only the small button that opens the
// window stays out, at the left edge where no menu window has a widget.
void BuildAppearanceChoices(engine::World& world, engine::Obj parent, engine::Ref<FullCharacterSkinning> full) {
  engine::Obj window = ui::Panel(world, parent, "LookWindow", {540, 960}, 1080, 1920, {0.12f, 0.18f, 0.22f, 0.97f});
  ui::Text(world, window, "LookTitle", "Look", {540, 300}, 56);
  engine::Obj gender = world.CreateObject("ChangeSex", window);
  for (int g = 0; g < 2; ++g) {
    const char* caption = g == 0 ? "Male" : "Female";
    engine::Obj button = ui::Button(world, gender, caption, caption, {g == 0 ? 380.0f : 700.0f, 600},
                                    [full, g] { full->ChangeGender(g); }, 260, 110);
    ShowState(world, button,
              [g](engine::World& w) { return w.GetSettings().GetInt(setting_keys::kGender) == g; });
  }
  full->ChangeSexButton = gender;

  // Each choice shows what it puts on (a skin's colour, a mustache's picture)
  // and is filled while it is the body's.
  auto body_is = [full](int Character1_Skinning::*field, int value) {
    return [full, field, value](engine::World&) {
      const FullCharacterSkinning* f = full.Get();
      const Character1_Skinning* b = f ? f->body.Get() : nullptr;
      return b && b->*field == value;
    };
  };
  const engine::Color skins[] = {palette::kSkinLight, palette::kSkinTan, palette::kSkinBrown, palette::kSkinDark};
  for (int skin = 0; skin < 4; ++skin) {
    const engine::Vec2 at{240.0f + 200.0f * skin, 900};
    engine::Obj button = ui::Button(world, window, "Skin " + std::to_string(skin), "", at,
                                    [full, skin] { full->body->Set_Skin(skin); }, 160, 120);
    ui::Panel(world, button, "Swatch", {at.x + 20, at.y}, 90, 80, skins[skin], false);
    ShowState(world, button, body_is(&Character1_Skinning::_Skin, skin));
  }
  for (int mustache = 0; mustache < 3; ++mustache) {
    const engine::Vec2 at{240.0f + 200.0f * mustache, 1200};
    engine::Obj button = ui::Button(world, window, "Mostoch " + std::to_string(mustache), "", at,
                                    [full, mustache] { full->body->SetMostoch(mustache); }, 160, 120);
    auto picture = std::make_shared<engine::Sprite>();
    picture->name = "Mostoch " + std::to_string(mustache);
    picture->color = palette::kModelTint;
    picture->model = "mustache_" + std::to_string(mustache);
    ui::Icon(world, button, "Picture", {at.x + 20, at.y}, 100, picture);
    ShowState(world, button, body_is(&Character1_Skinning::_Mostoch, mustache));
  }
  engine::Obj none =
      ui::Button(world, window, "No Mostoch", "None", {840, 1200}, [full] { full->body->SetMostoch(401); }, 160, 120);
  ShowState(world, none, body_is(&Character1_Skinning::_Mostoch, 401));
  ui::Secondary(ui::Button(world, window, "CloseLook", "Back", {540, 1680}, [window] { window.Hide(); }));
  window.Hide();

  engine::Obj open =
      ui::Secondary(ui::Button(world, parent, "LookButton", "Look", {50, 960}, [window] { window.Show(); }, 80, 100));
  ShowWhileUncovered(world, parent, open);
}

}  // namespace

void BuildAppearanceContent(engine::World& world, SinglePlayerScene& scene) {
  // The rider sits in the boat; the choices belong to the menu (hidden with it during a run).
  scene.full_character = BuildCharacterLook(world, scene.character, false);
  BuildAppearanceChoices(world, scene.menu, scene.full_character);
}

}  // namespace scenes
