/*
 * Draws the whole body in SetItems, which most setters call after recording their change. In
 * single-player the redraw takes the gender from SignInInfo and the cloth and head cloth from the
 * settings; in multiplayer these come from the body's own fields. Skin and accessories come from
 * the fields in both modes. Two flags are involved: PlayerSet::MuiltyPlayerStart picks the source
 * of the redraw, while IsMuiltPlayers decides whether an accessory choice is stored.
 */
#include "game/appearance/Character1_Skinning.h"

#include <string>

#include "game/appearance/FullCharacterSkinning.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "game/shell/item_numbers.h"
#include "game/shell/setting_keys.h"

namespace {

// Hides every object of `list` and shows the one at `index`; an index with no
// object (401, negative or past the end) leaves the whole list hidden.
void ShowOnly(const std::vector<engine::Obj>& list, int index) {
  for (const engine::Obj& o : list) o.Hide();
  if (index >= 0 && static_cast<std::size_t>(index) < list.size()) list[index].Show();
}

void HideAll(const std::vector<engine::Obj>& list) {
  for (const engine::Obj& o : list) o.Hide();
}

}  // namespace

void Character1_Skinning::OnCreate() {
  engine::Settings& settings = GetWorld().GetSettings();
  if (!PlayerSet::MuiltyPlayerStart) {
    _Mostoch = settings.GetInt(setting_keys::kMostoch);
    if (settings.GetInt(setting_keys::kFirstTime) != 0) {
      _Rosaries = settings.GetInt(setting_keys::kRosaries);
      _Glass = settings.GetInt(setting_keys::kGlass);
    } else {
      _Cloth = 0;
      _HeadCloth = 0;
      _Boat = 0;
      // Matches no entry, so ShowOnly hides every rosary; 0 would show the first one.
      _Rosaries = kNoItem;
    }
  }
  const int stored_gender = settings.GetInt(setting_keys::kGender);
  GetLog().Info("TEST// Gender IS" + std::to_string(stored_gender));
  // Comes last because it redraws at once from the fields filled above.
  SetGender(stored_gender);
}

void Character1_Skinning::OnFirstFrame() { SetItems(); }

bool Character1_Skinning::DrawGender(int gender) {
  const bool female = gender == 1;
  GetLog().Info(female ? "I'm a female!" : "I'm a male!");
  // Skipped in multiplayer, where drawing a racer must not overwrite the gender stored on this
  // device.
  if (!PlayerSet::MuiltyPlayerStart) GetWorld().GetSettings().SetInt(setting_keys::kGender, female ? 1 : 0);
  Body->SetBlendShapeWeight(1, female ? 100.0f : 0.0f);
  for (const engine::Obj& o : WomanHead) o.SetShown(female);
  for (const engine::Obj& o : ManHead) o.SetShown(!female);
  return female;
}

void Character1_Skinning::DrawGlasses(bool female) {
  HideAll(Glass);
  // Checked after the list is hidden, so 401 or a negative index leaves the face without glasses.
  if (_Glass < 0 || static_cast<std::size_t>(_Glass) >= Glass.size()) return;
  Glass[_Glass].SetLocalPosition(female ? woman_glass : man_glass);
  Glass[_Glass].Show();
}

void Character1_Skinning::SetItems() {
  // The at() lookups throw on a bad index, which ends the redraw there. A bad cloth index, for
  // example, leaves the new gender and skin in place but the head cloth and accessories as they
  // were last drawn.
  engine::Guarded([&] {
    engine::Settings& settings = GetWorld().GetSettings();
    bool female = false;
    if (!PlayerSet::MuiltyPlayerStart) {
      GetLog().Info("Gender is " + std::to_string(SignInInfo::Gender));
      female = DrawGender(SignInInfo::Gender);
      Head_->texture = Tex_skin.at(_Skin);
      Cloth_->texture = Tex_cloth.at(settings.GetInt(setting_keys::kCloth));
      ShowOnly(HeadCloth_, settings.GetInt(setting_keys::kHeadCloth));
    } else {
      female = DrawGender(_Gender);
      Head_->texture = Tex_skin.at(_Skin);
      // Passes the boat's item number, not a model index. Only this branch draws the boat; in
      // single-player FullCharacterSkinning::OnFirstFrame does it.
      _orignal->SetBoat(_Boat);
      Cloth_->texture = Tex_cloth.at(_Cloth);
      ShowOnly(HeadCloth_, _HeadCloth);
    }
    ShowOnly(Mostoch_, _Mostoch);
    ShowOnly(Rosaries, _Rosaries);
    DrawGlasses(female);
  });
}

void Character1_Skinning::SetGender(int _set) {
  // This value is shared outside the body, and the single-player redraw reads it instead of
  // _Gender.
  SignInInfo::Gender = _set;
  SetItems();
}

void Character1_Skinning::Set_Skin(int _set) {
  // The skin is kept in this field only and is not written to the settings.
  _Skin = _set;
  SetItems();
}

void Character1_Skinning::Set_Boat(int _set) {
  _Boat = _set;
  SetItems();
}

void Character1_Skinning::Set_Cloth(int _set) {
  // Must be stored before SetItems, which reads the cloth back from the settings in single-player.
  GetWorld().GetSettings().SetInt(setting_keys::kCloth, _set);
  const bool alternative_body = _set == 7;
  // Exactly one of the two bodies is visible: cloth 7 swaps to Body2, and any other cloth swaps
  // back.
  Body.Object().SetShown(!alternative_body);
  Body2.SetShown(alternative_body);
  _Cloth = _set;
  SetItems();
}

void Character1_Skinning::Set_HeadCloth(int _set) {
  GetLog().Info("Head Clothes Changed");
  GetWorld().GetSettings().SetInt(setting_keys::kHeadCloth, _set);
  // Setting and field now agree, so the redraw finds the new index in either mode.
  _HeadCloth = _set;
  if (_set == kNoItem) {
    for (std::size_t i = 0; i < HeadCloth_.size() && i < 2; ++i) HeadCloth_[i].Hide();
    return;
  }
  SetItems();
}

void Character1_Skinning::SetAccessory(const char* key, int& field, const std::vector<engine::Obj>& list, int value) {
  if (!IsMuiltPlayers) GetWorld().GetSettings().SetInt(key, value);
  // Refers to the member the caller named and must be set before the redraw, which reads it.
  // SetGlass(3) stores 3 under kGlass, sets _Glass to 3 and then shows glasses 3.
  field = value;
  if (value == kNoItem) {
    // Taking an accessory off touches only its own list, so no full redraw is needed.
    HideAll(list);
    return;
  }
  SetItems();
}

void Character1_Skinning::SetMostoch(int _set) { SetAccessory(setting_keys::kMostoch, _Mostoch, Mostoch_, _set); }
void Character1_Skinning::SetRosaries(int _set) { SetAccessory(setting_keys::kRosaries, _Rosaries, Rosaries, _set); }
void Character1_Skinning::SetGlass(int _set) { SetAccessory(setting_keys::kGlass, _Glass, Glass, _set); }
