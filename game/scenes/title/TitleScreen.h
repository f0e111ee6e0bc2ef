#pragma once
// The title screen of "SampleScene": moves on to "SinglePlayer" when the
// player taps or presses a key, or by itself after `auto_continue_seconds`.

#include "game/shell/scene_names.h"
#include "platform/engine/engine.h"

class TitleScreen : public engine::Component {
 public:
  float auto_continue_seconds = 3.0f;  // game seconds before moving on by itself
  std::string next_scene = kSinglePlayerScene;

  void OnFrame() override;

 private:
  float shown_for_ = 0;
  bool leaving_ = false;
};
