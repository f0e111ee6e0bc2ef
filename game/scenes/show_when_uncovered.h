#pragma once
// Keeps a small always-there button out of the way of the menu's windows:
// the button is hidden while an input-taking widget made before it (a window
// opened over the menu) covers its centre, and shown again once none does.

#include "platform/engine/engine.h"

namespace scenes {

class ShowWhenUncovered : public engine::Component {
 public:
  engine::Obj button;

  void OnLateFrame() override;
};

// A gate "<button's name>Gate" under `parent` that keeps `button` so.
void ShowWhileUncovered(engine::World& world, engine::Obj parent, engine::Obj button);

}  // namespace scenes
