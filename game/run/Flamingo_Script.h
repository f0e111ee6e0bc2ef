#pragma once
// A flamingo that takes off when the boat comes near and is gone 5 s of game
// time after it began to fly.

#include "platform/engine/engine.h"

class Flamingo_Script : public engine::Component {
 public:
  bool still_fly = false;            // set in the scene: keeps the flying pose, flies level
  engine::Ref<engine::Animator> an;  // bool "Fly"

  void OnFrame() override;
  // Starts the flight.
  void fly();
  bool Flying() const { return flying; }

 private:
  bool flying = false;
};
