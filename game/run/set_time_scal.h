#pragma once
// On a window that freezes the game while it is open: the game time stops one
// frame after the window is shown and runs at normal speed again once it is hidden.

#include "platform/engine/engine.h"

class CharacterScript;

class set_time_scal : public engine::Component {
 public:
  engine::Ref<CharacterScript> boat_script;  // the boat of the object tagged "Player"; held for the scene

  // Finds the boat controller of the object tagged "Player".
  void OnFirstFrame() override;
  // The window was shown: the game freezes one frame later.
  void OnEnable() override;
  // The window was hidden: the game runs at time scale 1.
  void OnDisable() override;

 private:
  engine::Routine FreezeNextFrame();
  double scale_when_shown_ = 1;  // the time scale as the window was shown
};
