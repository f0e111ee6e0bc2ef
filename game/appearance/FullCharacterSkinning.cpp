/*
 * Routes item numbers to the part of the character they change. SetIt looks the number up with
 * ItemEffectOf, then hands boats to SetBoat and the other categories to the body's setters. Boats
 * travel as item numbers because that is the form the settings keep, while the body receives list
 * indices. A gender change takes effect by loading the scene again instead of redrawing.
 */
#include "game/appearance/FullCharacterSkinning.h"

#include <string>

#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "game/shell/item_numbers.h"
#include "game/shell/scene_names.h"
#include "game/shell/setting_keys.h"

void FullCharacterSkinning::OnFirstFrame() {
  // In multiplayer the boat is set by Character1_Skinning::SetItems from the racer's own state.
  if (PlayerSet::MuiltyPlayerStart) return;
  engine::Settings& settings = GetWorld().GetSettings();
  GetLog().Info("player prefs = " + std::to_string(settings.GetInt(setting_keys::kBoat)));
  SetBoat(settings.GetInt(setting_keys::kBoat));
  // Runs after the call above so that it wins: on a first run it stores -1 over the value just
  // written back.
  if (settings.GetInt(setting_keys::kFirstTime) == 0) SetBoat(-1);
  const bool male = settings.GetInt(setting_keys::kGender) != 1;
  for (const engine::Obj& o : MenThings) o.SetShown(male);
  if (ChangeSexButton) ChangeSexButton.SetShown(!SignInInfo::IsPlayerSignIn);
}

void FullCharacterSkinning::SetIt(int _value) {
  GetLog().Info(std::to_string(_value));
  const ItemEffect effect = ItemEffectOf(_value);
  if (effect.category == ItemCategory::Boat) {
    SetBoat(_value);
    return;
  }
  GetLog().Info("Cloth = " + std::to_string(_value));
  switch (effect.category) {
    case ItemCategory::Cloth: body->Set_Cloth(effect.index); break;
    case ItemCategory::HeadCloth: body->Set_HeadCloth(effect.index); break;
    case ItemCategory::Rosaries: body->SetRosaries(effect.index); break;
    case ItemCategory::Glasses: body->SetGlass(effect.index); break;
    default: break;
  }
}

void FullCharacterSkinning::SetBoat(int _value) {
  // Keeps the item number itself, since OnFirstFrame passes the stored value through SetBoat
  // again.
  if (!IsMuiltPlayers) GetWorld().GetSettings().SetInt(setting_keys::kBoat, _value);
  const ItemEffect effect = ItemEffectOf(_value);
  if (effect.category != ItemCategory::Boat) return;
  for (const engine::Obj& boat : Boats) boat.Hide();
  // A negative index becomes a huge unsigned number and fails this test like one past the end; all
  // boats then stay hidden.
  if (static_cast<std::size_t>(effect.index) < Boats.size()) Boats[effect.index].Show();
}

void FullCharacterSkinning::ChangeGender(int _put) {
  engine::Settings& settings = GetWorld().GetSettings();
  // Choosing the current gender again must not cost a scene load.
  if (_put == settings.GetInt(setting_keys::kGender)) return;
  SignInInfo::Gender = _put;
  // Stored before the load, because the body reads the gender from the settings in its OnCreate.
  settings.SetInt(setting_keys::kGender, _put);
  GetWorld().GetScenes().Load(kSinglePlayerScene);
}

void FullCharacterSkinning::ReloadSkin() {
  engine::Guarded([&] {
    body->SetItems();
    GetLog().Info("RELOAD SKIN, My Gender Is " + std::to_string(SignInInfo::Gender));
  });
}
