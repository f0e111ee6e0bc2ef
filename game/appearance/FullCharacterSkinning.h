#pragma once
// The whole character, in the menu and in the run: owns the boat models,
// turns an item number into the right change of the body, changes the
// gender, and redraws the body after the profile has loaded.

#include <vector>

#include "game/appearance/Character1_Skinning.h"
#include "platform/engine/engine.h"

class FullCharacterSkinning : public engine::Component {
 public:
  bool IsMuiltPlayers = false;            // the character is an online racer
  engine::Ref<Character1_Skinning> body;  // its body
  std::vector<engine::Obj> Boats;         // boat models 0 to 10
  std::vector<engine::Obj> MenThings;     // shown only for a male character
  engine::Obj ChangeSexButton;            // the gender buttons, for players not signed in

  // Single-player: the stored boat (the default boat on the first run), the
  // male-only objects and the gender buttons.
  void OnFirstFrame() override;

  // Puts on item `_value`; a number outside the item table changes nothing.
  void SetIt(int _value);
  // Shows the boat of boat item `_value` (stored unless an online racer).
  void SetBoat(int _value);
  // A different gender is stored and the menu scene is loaded again.
  void ChangeGender(int _put);
  // Redraws the body after a profile load; failures are swallowed.
  void ReloadSkin();
};
