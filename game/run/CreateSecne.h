#pragma once
// A river segment's trigger: when the boat enters it, the next segment is
// laid ahead of the boat.

#include "platform/engine/engine.h"

class opritions;

class CreateSecne : public engine::Component {
 public:
  engine::Ref<opritions> op;  // the run manager, found by the name "Op"

  void OnCreate() override;
  void OnTriggerEnter(engine::Obj other) override;
};
