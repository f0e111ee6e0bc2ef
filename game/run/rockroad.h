#pragma once
// The road-rock trigger: a roadblock that reaches it ends the run without a revive.

#include "platform/engine/engine.h"

class CharacterScript;

class rockroad : public engine::Component {
 public:
  engine::Ref<CharacterScript> boat_script;

  void OnTriggerEnter(engine::Obj other) override;
};
