#pragma once
// The local racer of the online race (on the owner's device). The race
// itself fills this in; the run's trigger dispatch and the creature only call
// the operations below.

#include <string>

#include "platform/engine/engine.h"

class Me : public engine::Component {
 public:
  int Mode = 0;  // 0 racing, 1 knocked out, 2 harpoon boost, 3 finished

  // The racer was hit by `kind`: "roadblock", "side" or "Vorkan".
  virtual void Hitted(std::string kind);
  // The racer took the harpoon pickup `harp`.
  virtual void Harp(engine::Obj harp);
  // The racer took the fish pickup `fish`.
  virtual void Fish(engine::Obj fish);
};
