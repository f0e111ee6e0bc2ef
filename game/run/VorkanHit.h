#pragma once
// The creature's hit volume in the online race: a racer that enters it is hit.

#include "platform/engine/engine.h"

class vorkan_script;

class VorkanHit : public engine::Component {
 public:
  engine::Ref<vorkan_script> VorkanScript;

  void OnTriggerEnter(engine::Obj other) override;
};
