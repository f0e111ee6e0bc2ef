#include "game/appearance/FullCharacterSkinning.h"

#include <string>

#include "game/appearance/item_numbers.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"

void FullCharacterSkinning::OnFirstFrame() {
  if (PlayerSet::MuiltyPlayerStart) return;
  engine::Settings& settings = GetWorld().GetSettings();
  GetLog().Info("player prefs = " + std::to_string(settings.GetInt("boat")));
  SetBoat(settings.GetInt("boat"));
  if (settings.GetInt("FirstTime") == 0) SetBoat(-1);
  const bool male = settings.GetInt("Gender") != 1;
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
  if (!IsMuiltPlayers) GetWorld().GetSettings().SetInt("boat", _value);
  const ItemEffect effect = ItemEffectOf(_value);
  if (effect.category != ItemCategory::Boat) return;
  for (const engine::Obj& boat : Boats) boat.Hide();
  if (static_cast<std::size_t>(effect.index) < Boats.size()) Boats[effect.index].Show();
}

void FullCharacterSkinning::ChangeGender(int _put) {
  engine::Settings& settings = GetWorld().GetSettings();
  if (_put == settings.GetInt("Gender")) return;
  SignInInfo::Gender = _put;
  settings.SetInt("Gender", _put);
  GetWorld().GetScenes().Load("SinglePlayer");
}

void FullCharacterSkinning::ReloadSkin() {
  engine::Guarded([&] {
    body->SetItems();
    GetLog().Info("RELOAD SKIN, My Gender Is " + std::to_string(SignInInfo::Gender));
  });
}
