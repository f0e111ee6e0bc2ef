#pragma once
// The local racer of the online race, on its owner's device: aims the follow
// camera, announces the player's look and ID, moves the boat by its racer
// mode in physics steps, takes hits, harpoons and fish, finishes, revives,
// and tells the opponent about each through its message endpoint.

#include <string>

#include "game/shell/race_hooks.h"
#include "platform/engine/engine.h"

class Anemy;
class PlayerRPC;

class Me : public RacerHooks {
 public:
  engine::Template Camera;  // the follow camera rig
  engine::Obj Cam;          // the rig spawned for this race
  engine::Ref<PlayerRPC> _rpc;
  engine::Ref<Anemy> _anemy;
  engine::Ref<engine::Animator> CharacterAnimator, BoatAnimator, ShadowAnimator;
  engine::Obj HitTrigger;  // the volume the river's triggers meet
  float Speed = 1.2f;
  float Direction = 0;  // steering, written by the match controller
  bool live = true;
  engine::Ref<engine::ParticleEffect> BoostEffect, HarpEffectParticales;
  engine::Ref<engine::AudioSource> FishTaked, HarpTaked, Hit;
  float Timer = 5;  // knock-out time left; held at 5 while racing
  bool CanTakeHit = true;

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnPhysicsStep() override;

  void Hitted(std::string _type) override;
  void Harp(engine::Obj _set) override;
  void Fish(engine::Obj _set) override;
  // The finish.
  void Win();
  // Tells the match controller and the opponent the line was reached, then finishes.
  void RichEndLine();
  // Ends a knock-out: back to the middle of the river, 5 units behind.
  void Revive();
  // The paid revive: the knock-out ends at the next physics step.
  void ReviveCharacter();
  // Sends the racer's info again.
  void resend();
  // The countdown has ended.
  void StartRice();
  // Asks the match controller for the opponent's card.
  void SendInfo();
  void Joined();

 private:
  void ReSendMyPos();
  void SendMyInfo();
  engine::Routine GetModeBack(float _t);
  engine::Routine GetCanTakeHitBack(float _t);
  engine::Routine AfterWinSecond();

  engine::Ref<engine::Animator> an;
  float bending = 0;
  float dir_boat = 0;
  float TimeWin = 1;
  engine::Vec3 current_pos{};
  bool mode_back_pending_ = false;   // a GetModeBack waits to end the boost
  bool hit_back_pending_ = false;    // a GetCanTakeHitBack waits to end the grace time
  engine::Ref<engine::Image> timer_fill_;  // the match controller's knock-out bar
};
