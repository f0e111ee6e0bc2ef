#pragma once
// Hands the boat its profile controller once the whole scene exists: the
// menu's Database when the scene has one, otherwise a profile controller of
// the run's own (so a run always credits a working copy).

#include "platform/engine/engine.h"

class CharacterScript;

namespace scenes::run {

class RunProfileLink : public engine::Component {
 public:
  engine::Ref<CharacterScript> boat;

  void OnFirstFrame() override;
};

}  // namespace scenes::run
