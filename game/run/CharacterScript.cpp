/*
 * Drives the single-player boat. Each frame reads the steering, smooths it into a heading and
 * updates the boost and speed factors; each physics step turns those factors into movement.
 * Pickups and hits arrive as calls that change the counters, the boost timer or the shared
 * PlayerSet::GameStart flag, which gates steering, growth and movement. A hit clears that flag and
 * leads either to the revive window, where continue_game sets it again, or to a reload of the
 * scene.
 */
#include "game/run/CharacterScript.h"

#include <algorithm>
#include <string>

#include "game/run/opritions.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/ProfileKeeper.h"
#include "game/shell/ShowAndHideWindows.h"
#include "game/shell/setting_keys.h"

namespace {
constexpr float kSteeringSmoothing = 3.4f;
constexpr float kSpeedGrowth = 0.016f;          // per second of moving run
constexpr float kRotationGrowth = 0.005f;       // per second of moving run
constexpr float kBoostStart = 10;               // BoostTimer after a harpoon
constexpr float kBoostEnd = 0.1f;               // the boost is on above this
constexpr float kSidewaysScale = 2.3f;
constexpr float kForwardScale = 3.5f;
constexpr double kReloadSeconds = 3;
}  // namespace

void CharacterScript::OnFrame() {
  const float dt = GetTime().DeltaTime();

  // The rider leans into the turn.
  float y = std::clamp(Object().Rotation().y, -2.0f, 2.0f);
  bending = PlayerSet::Remap(y, 0.25f, -0.25f, 0, 1);
  if (CharacterAnimaton) CharacterAnimaton->SetFloat("Blend", bending);
  if (CameraAnimaton) CameraAnimaton->SetBool("Boost", boost);

  // The harpoon boost decays by the frame time.
  if (BoostTimer > kBoostEnd) {
    boost = true;
    HarpSpeedEffext = 2;
    // The timer loses a share of itself, not a fixed amount: from 10 it takes about 4.6 seconds to
    // fall to 0.1. Capping the step at 1 keeps a long frame from driving it below zero.
    BoostTimer -= BoostTimer * std::min(dt, 1.0f);
    if (BoostEffect) {
      BoostEffect->Restart(GetTime().time);
      BoostEffect->Play();
    }
    // The lower factor is paired with a doubled HarpSpeedEffext, so sideways speed rises only from
    // 0.65 to 0.8 of SpeedRotation while forward speed doubles.
    rotspeed = SpeedRotation * 0.4f;
  } else {
    boost = false;
    if (BoostEffect) BoostEffect->Stop();
    HarpSpeedEffext = 1;
    rotspeed = SpeedRotation * 0.65f;
  }

  // Closes part of the gap to the input: a 0.02 s frame covers 6.8 percent of it. The cap at 1
  // stops a long frame from overshooting. Only the heading uses this smoothed value; OnPhysicsStep
  // moves by the raw Dirction.
  dir_boat += (Dirction - dir_boat) * std::min(dt * kSteeringSmoothing, 1.0f);
  Object().SetRotation(engine::Quat::Euler(0, dir_boat * kMaxHeadingDegrees, 0));

  if (PlayerSet::GameStart) {
    ReadSteering();
    // After 60 seconds of running, Speed has grown from 1 to 1.96.
    Speed += dt * kSpeedGrowth;
    SpeedRotation += dt * kRotationGrowth;
  }
}

void CharacterScript::ReadSteering() {
  switch (GetWorld().GetSettings().GetInt(setting_keys::kMode)) {
    case 0:
      Dirction = DynamicJoistick->Direction().x;
      break;
    case 2:
      Dirction = FixedJoistick->Direction().x;
      break;
    // In button mode Dirction comes from FirstMode; this branch only shows it on the buttons. The
    // exact comparisons work because FirstMode stores whole numbers.
    case 1:
      if (Dirction == -1) {
        Button_1->SetBool("Press", false);
        Button_2->SetBool("Press", true);
      } else {
        Button_1->SetBool("Press", Dirction == 1);
        Button_2->SetBool("Press", false);
      }
      DynamicJoistick->Object().Hide();
      FixedJoistick->Object().Hide();
      break;
    default:
      break;  // no input: the boat runs straight
  }
}

void CharacterScript::OnPhysicsStep() {
  if (!PlayerSet::GameStart) return;
  const float step = GetTime().DeltaTime();
  // At full steering with both factors at 1, the boat moves 1.495 units a second sideways and 3.5
  // forward; boosted, 1.84 and 7.
  Object().Translate({Dirction * kSidewaysScale * rotspeed * step * HarpSpeedEffext, 0,
                      Speed * kForwardScale * HarpSpeedEffext * step});
}

void CharacterScript::GameStart() {
  switch (GetWorld().GetSettings().GetInt(setting_keys::kMode)) {
    case 0:
      DynamicJoistick->Object().Show();
      FixedJoistick->Object().Hide();
      break;
    case 2:
      DynamicJoistick->Object().Hide();
      FixedJoistick->Object().Show();
      break;
    case 1:
      Button_1->SetBool("Press", Dirction == 1);
      Button_2->SetBool("Press", Dirction == -1);
      DynamicJoistick->Object().Hide();
      FixedJoistick->Object().Hide();
      break;
    default:
      break;
  }
}

void CharacterScript::FirstMode(int Dir) { Dirction = static_cast<float>(Dir); }

void CharacterScript::HarpTake(engine::Obj _harp) {
  HarpTakeEffect->Restart(GetTime().time);
  HarpTakeEffect->Play();
  // A second harpoon refills the timer to 10 and does not add to what is left.
  BoostTimer = kBoostStart;
  _harp.Hide();
  HarpTakedSound->Play();
  LeaveSplash(_harp);
}

void CharacterScript::LeaveSplash(engine::Obj pickup) {
  if (PickupSplash) GetWorld().Spawn(PickupSplash, pickup.Position());
}

void CharacterScript::FishTake(engine::Obj _fish) { Collect(_fish, FishColecte, FishText); }

void CharacterScript::DimoundTake(engine::Obj _dimound) { Collect(_dimound, DiomundColecte, DimoundText); }

// The count is taken by reference, so one routine serves both the fish and the diamond counter.
void CharacterScript::Collect(engine::Obj pickup, int& count, const engine::Ref<engine::Label>& text) {
  FishTakedSound->Play();
  pickup.Hide();
  FishTakeEffect->Restart(GetTime().time);
  FishTakeEffect->Play();
  count += 1;
  text->text = std::to_string(count);
  LeaveSplash(pickup);
}

void CharacterScript::hited(engine::Obj _roadblock) {
  engine::Guarded([&] {
    // What the run collected since its last credit goes into the profile's
    // working copy (written when it has an ID).
    if (db->_conn && db->UpdateInfo) {
      // The differences are captured by value, so moving the credited marks forward below does not
      // change them. With 12 fish at the first hit and 20 at the next, the second credit is 8.
      auto credit = [fish = FishColecte - fish_credited_, diamonds = DiomundColecte - diamonds_credited_](User& record) {
        record.Fish += fish;
        record.Diamond += diamonds;
        return true;
      };
      fish_credited_ = FishColecte;
      diamonds_credited_ = DiomundColecte;
      if (db->UpdateInfo->ID.empty()) {
        credit(*db->UpdateInfo);  // shown only: a copy without an id is not stored
      } else {
        db->SaveData(credit, [log = &db->GetLog()](const std::string& error) {
          if (!error.empty()) log->Warning("The run's catch was not stored: " + error);
        });
      }
    }
    // Kept so that continue_game can remove the obstacle that was hit.
    Roadblock = _roadblock;
    ShowDeath(true);
    PlayerSet::GameStart = false;
    StepMusicPitch(-3, 12.5f);
    // With an ad ready no reload is started: the clock stops, and continue_game or ReloadScence
    // sets it running again. Otherwise the scene reloads after the delay.
    if (Op->Ad_rewoarded_Ready) {
      Ad.Show();
      GetWorld().SetTimeScale(0);
    } else {
      StartRoutine(reload());
    }
  });
}

void CharacterScript::Atacked() {
  engine::Guarded([&] {
    StartRoutine(reload());
    ShowDeath(true);
    PlayerSet::GameStart = false;
    StepMusicPitch(-3, 12.5f);
  });
}

void CharacterScript::AdShow() { Continue = true; }

void CharacterScript::continue_game() {
  // Until AdShow has recorded the reward, this call changes nothing.
  if (!Continue) return;
  GetLog().Info("Continue Game!");
  // The obstacle goes at once: hidden now (which also ends the creature's
  // steps still pending, so a creature that struck cannot strike the revived
  // boat again in this frame) and destroyed at the end of the frame.
  if (Roadblock) {
    Roadblock.Hide();
    Roadblock.Destroy();
  }
  StepMusicPitch(0.8f, 8.5f);
  Ad.Require<ShowAndHideWindows>().Hide();
  ShowDeath(false);
  PlayerSet::GameStart = true;
  GetWorld().SetTimeScale(1);
}

void CharacterScript::ReloadScence() {
  // hited may have set the time scale to 0, so it is restored before the scene loads.
  GetWorld().SetTimeScale(1);
  LoadCurrentScene();
}

engine::Routine CharacterScript::reload() {
  co_await engine::Wait(kReloadSeconds);
  LoadCurrentScene();
}

void CharacterScript::LoadCurrentScene() {
  auto& scenes = GetWorld().GetScenes();
  scenes.Load(scenes.ActiveIndex());
}

void CharacterScript::ShowDeath(bool dead) {
  CharacterAnimaton->SetBool("Die", dead);
  BoatAnimaton->SetBool("OverTurned", dead);
  ShadowAnimaton->SetBool("die", dead);
}

void CharacterScript::StepMusicPitch(float target, float rate) {
  float p = music->pitch;
  // Each call makes a single step, not a fade: at pitch 1, a 0.02 s frame with target -3 and rate
  // 12.5 covers a quarter of the way and lands on 0.
  music->pitch = p + (target - p) * std::min(GetTime().DeltaTime() * rate, 1.0f);
}
