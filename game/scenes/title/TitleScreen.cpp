/*
 * Adds up frame time until a tap, a key press or the timeout, then requests the next scene once;
 * `leaving_` ignores frames that still arrive afterwards.
 */
#include "game/scenes/title/TitleScreen.h"

void TitleScreen::OnFrame() {
  if (leaving_) return;
  auto& input = GetWorld().GetInput();
  shown_for_ += GetTime().DeltaTime();
  if (input.PointerWentDown() || input.AnyKeyWentDown() || shown_for_ >= auto_continue_seconds) {
    leaving_ = true;
    GetLog().Info("Title screen: on to " + next_scene);
    GetWorld().GetScenes().Load(next_scene);
  }
}
