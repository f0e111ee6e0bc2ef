#pragma once
// The player's boat in the single-player run, on the object "Character":
// reads the steering of the stored control mode, turns and moves the boat at
// a speed that grows during the run, leans the rider, runs the harpoon boost,
// counts the fish and diamonds picked up, ends the run on a hit, offers the
// revive and continues after it, and reloads the scene when the run is over.

#include "game/ads/ad_links.h"
#include "platform/engine/engine.h"
#include "platform/input/joystick.h"

class opritions;
class ProfileKeeper;

class CharacterScript : public RevivableBoat {
 public:
  static constexpr float kMaxHeadingDegrees = 25;  // the heading at full steering, right positive

  float Speed = 1;          // forward speed factor; grows while the run moves
  float SpeedRotation = 1;  // sideways speed factor; grows while the run moves
  float Dirction = 0;       // steering input, -1 (left) to 1 (right)
  float dir_boat = 0;       // smoothed steering; heading = dir_boat x kMaxHeadingDegrees
  float bending = 0;        // the rider's lean, 0 to 1
  float BoostTimer = 0;     // remaining boost strength; boosted while above 0.1
  int FishColecte = 0;      // fish picked up in this run
  int DiomundColecte = 0;   // diamonds picked up in this run
  engine::Ref<engine::Label> FishText, DimoundText;
  bool roadblock = false;   // set by the road-rock trigger
  engine::Obj Ad;           // the revive window (carries ShowAndHideWindows)
  engine::Ref<opritions> Op;
  engine::Ref<ProfileKeeper> db;  // the menu's profile controller
  engine::Ref<engine::AudioSource> music, FishTakedSound, HarpTakedSound;
  engine::Ref<engine::ParticleEffect> BoostEffect, HarpTakeEffect, FishTakeEffect;
  engine::Template PickupSplash;  // a one-shot effect left where a pickup was taken (it goes by itself)
  engine::Ref<engine::Animator> CameraAnimaton;     // bool "Boost"
  engine::Ref<engine::Animator> CharacterAnimaton;  // float "Blend", bool "Die"
  engine::Ref<engine::Animator> BoatAnimaton;       // bool "OverTurned"
  engine::Ref<engine::Animator> ShadowAnimaton;     // bool "die"
  engine::Ref<engine::Animator> Button_1, Button_2; // bool "Press": right and left button
  engine::Ref<input::DynamicJoystick> DynamicJoistick;
  engine::Ref<input::FixedJoystick> FixedJoistick;

  void OnFrame() override;
  void OnPhysicsStep() override;

  // Shows the controls of the stored control mode (the start button).
  void GameStart();
  // The direction buttons: Dirction = Dir.
  void FirstMode(int Dir);
  // Pickups, from the trigger dispatch.
  void HarpTake(engine::Obj _harp);
  void FishTake(engine::Obj _fish);
  void DimoundTake(engine::Obj _dimound);
  // The revivable end of a run: credits the run, stops it, offers the revive.
  void hited(engine::Obj _roadblock);
  // The final end of a run: no credit, no revive.
  void Atacked();
  // The rewarded ad's reward: a revive has been earned.
  void AdShow() override;
  // Revives the run when a revive has been earned.
  void continue_game() override;
  // The revive window's decline: time scale 1 and the scene reloads now.
  void ReloadScence();

  // Read-only views for the interface and tests.
  bool Boosted() const { return boost; }
  float SpeedFactor() const { return HarpSpeedEffext; }
  float RotationFactor() const { return rotspeed; }
  engine::Obj HitBy() const { return Roadblock; }

 private:
  engine::Routine reload();
  void ReadSteering();
  // A fish or a diamond: its sound and effect, the pickup hidden, `count` up by one on `text`.
  void Collect(engine::Obj pickup, int& count, const engine::Ref<engine::Label>& text);
  void ShowDeath(bool dead);
  // Spawns PickupSplash where `pickup` was.
  void LeaveSplash(engine::Obj pickup);
  void StepMusicPitch(float target, float rate);
  void LoadCurrentScene();

  bool boost = false;
  float HarpSpeedEffext = 1;
  float rotspeed = 0;
  engine::Obj Roadblock;
  // The counters as far as they were added to the profile by an earlier hit
  // of this run: a revived run credits only what it collected since.
  int fish_credited_ = 0;
  int diamonds_credited_ = 0;
};
