#pragma once
// The finish line of the course: the local racer crossing it finishes.

#include "platform/engine/engine.h"

class EndLineRich : public engine::Component {
 public:
  void OnTriggerEnter(engine::Obj other) override;
};
