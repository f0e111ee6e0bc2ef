#pragma once
// The opponent's copy of its racer, on this device: registers with the match
// controller, starts the countdown, asks for the opponent's data when it is
// missing, and moves between corrections with the owner's speeds in the mode
// the opponent's messages set.

#include "game/shell/race_hooks.h"
#include "platform/engine/engine.h"

class PlayerRPC;
namespace net {
class VoiceSpeaker;
}

class Anemy : public OpponentHooks {
 public:
  engine::Obj Me;  // the local racer's object
  engine::Ref<PlayerRPC> _rpcAnemy;
  engine::Ref<PlayerRPC> _rpc;
  engine::Ref<net::VoiceSpeaker> MySpeaker;
  int Mode = 0;
  engine::Ref<engine::Animator> an, CharacterAnimator, BoatAnimator, ShadowAnimator;
  float Speed = 1.2f;
  float Direction = 0;
  bool live = true;
  engine::Ref<engine::ParticleEffect> BoostEffect;

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnPhysicsStep() override;
  void OnDestroy() override;

  // The opponent revived: the copy goes to the middle, 5 units back.
  void Revive();
  void HarpActivat();
  // A mode the opponent reported ("Harp"); a boost restarts the trail.
  void SetMode(int mode);

 private:
  engine::Routine Joined(float _t);
  engine::Routine GetModeBack(float _t);
  void Register();

  float bending = 0;
  float Timer = 5;
  float TimeWin = 1;
  bool mode_back_pending_ = false;
};
