#pragma once
// The control-mode chooser of the settings window: stores "Mode" (0 dynamic
// joystick, 1 direction buttons, 2 fixed joystick) and marks its button.

#include <array>

#include "platform/engine/engine.h"

class ChooseGameMode : public engine::Component {
 public:
  // Button animators: 0 direction buttons, 1 dynamic joystick, 2 fixed joystick.
  std::array<engine::Ref<engine::Animator>, 3> buttons;
  int Mode = 0;  // the mode last read or set

  void OnCreate() override;
  // Re-reads the stored mode and marks its button (the settings window opens).
  void ShowMode();
  // Stores mode `_set` and marks its button.
  void SetMode(int _set);
};
