/*
 * Keeps the stored control mode and the highlighted button in step. Creation and ShowMode both
 * read the setting, with 0 as the default, and go through SetMode, which writes it back and
 * updates the buttons.
 */
#include "game/shell/ChooseGameMode.h"

#include "game/shell/setting_keys.h"
#include "platform/engine/world.h"

namespace {
// The button of each mode: mode 1 is button 0, mode 0 button 1, mode 2 button 2.
int ButtonOf(int mode) {
  switch (mode) {
    case 1: return 0;
    case 0: return 1;
    case 2: return 2;
    default: return -1;
  }
}
}  // namespace

void ChooseGameMode::OnCreate() { ShowMode(); }

void ChooseGameMode::ShowMode() {
  Mode = GetWorld().GetSettings().GetInt(setting_keys::kMode, 0);
  SetMode(Mode);
}

void ChooseGameMode::SetMode(int _set) {
  Mode = _set;
  GetWorld().GetSettings().SetInt(setting_keys::kMode, _set);
  const int marked = ButtonOf(_set);
  // An unknown mode is still stored, but the highlight stays as it was.
  if (marked < 0) return;
  // For mode 0 the marked button is 1, so the three get false, true, false. Unset animators are
  // skipped.
  for (int i = 0; i < 3; ++i)
    if (engine::Animator* animator = buttons[static_cast<std::size_t>(i)].Get()) animator->SetBool("Set", i == marked);
}
