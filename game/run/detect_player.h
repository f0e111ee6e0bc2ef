#pragma once
// The flamingo's detector: the boat entering it makes the flamingo fly.

#include "platform/engine/engine.h"

class Flamingo_Script;

class detect_player : public engine::Component {
 public:
  engine::Ref<Flamingo_Script> flamingo;

  void OnTriggerEnter(engine::Obj other) override;
};
