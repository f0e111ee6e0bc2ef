#pragma once
// The difficulty gate of a segment's creature: when the segment is created,
// the creature is shown only if the run's creature speed has reached `speed`.

#include "platform/engine/engine.h"

class opritions;

class hard_level : public engine::Component {
 public:
  engine::Obj Vorkan;  // the creature, hidden in the template
  float speed = 0;     // the creature speed from which it is shown

  void OnFirstFrame() override;

 private:
  engine::Ref<opritions> op;
};
