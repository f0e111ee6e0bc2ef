#pragma once
// The camera rig: follows the boat's position (not its rotation) at a fixed offset.

#include "platform/engine/engine.h"

class CameraFollowing : public engine::Component {
 public:
  engine::Obj CharacterPlayer;                 // the boat
  float AddIt = 0.8f;                          // sideways offset; 0.8 keeps the boat's x
  engine::Ref<engine::Animator> CameraAnimator;  // held for the scene

  void OnFrame() override;
};
