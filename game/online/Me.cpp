/*
 * Runs the player's own boat as a state machine on Mode: 0 racing, 1 knocked out, 2 boosting, 3
 * finished. Hitted, Harp, Revive and Win set Mode and send it to the opponent; OnPhysicsStep then
 * moves or holds the boat by it, and OnFrame shows the crash, the lean and the time left. Race
 * state shared with other classes, such as MatchStarting, sits in the match controller reached
 * through _rpc; until the match starts the boat can turn but not travel. Once Mode is 3, hits,
 * harpoons and a second finish are ignored.
 */
#include "game/online/Me.h"

#include <algorithm>

#include "game/online/Anemy.h"
#include "game/online/MuiltyplayerMode.h"
#include "game/online/OnlineOpritions.h"
#include "game/online/PlayerRPC.h"
#include "game/online/racer_motion.h"
#include "game/run/CameraFollowing.h"
#include "game/shell/SignInInfo.h"
#include "game/shell/setting_keys.h"
#include "platform/engine/world.h"

namespace {

using race::kBoostSeconds;
using race::kKnockOutSeconds;
constexpr double kGraceSeconds = 2.5;
constexpr float kCameraAddIt = 0.43f;
const engine::Vec3 kCameraAt{-0.8f, 0.35500002f, 1.3f};

// The lean given to the rider: the heading's quaternion y from 0.25 .. -0.25 onto 0 .. 1.
float Bending(engine::Obj o) { return 0.5f - 2.0f * std::clamp(o.Rotation().y, -2.0f, 2.0f); }

}  // namespace

void Me::OnFirstFrame() {
  engine::Obj self = Object();
  an = self.GetComponent<engine::Animator>();
  if (HitTrigger) HitTrigger.Show();
  // The racer is spawned with both a Me and an Anemy component; with both enabled, each would
  // translate the boat.
  if (_anemy) _anemy->SetEnabled(false);
  self.SetName("Me");
  if (Camera) Cam = GetWorld().Spawn(Camera, kCameraAt);
  SendMyInfo();
  auto matchmaking = MuiltyplayerMode::playerInstance;
  const bool first = matchmaking && matchmaking->IsImFirst;
  if (Cam) {
    if (auto rig = Cam.GetComponent<CameraFollowing>()) {
      rig->AddIt = first ? -kCameraAddIt : kCameraAddIt;
      rig->CharacterPlayer = self;
    }
    Cam.Show();
  }
  GetLog().Info("ID = " + SignInInfo::PlayerID);
  OnlineOpritions* op = _rpc ? _rpc->OnlineUser.Get() : nullptr;
  if (!op) return;
  // Anemy::Joined and Anemy::Register find the local racer through this field.
  op->_me_player = self;
  op->LoadMyData(_rpc->_IDUser);
  // The second player starts the countdown here. The first has nobody to race yet; its countdown
  // starts when the opponent's copy runs Anemy::OnFirstFrame.
  if (!first) {
    for (auto* card : {op->MeInfo.Get(), op->AnemyInfo.Get(), op->MapInfo.Get()})
      if (card) card->SetBool("Set", true);
    op->StartRoutine(op->_starting_match());
  }
  // The repeat begins before the race does, but ReSendMyPos sends nothing until MatchStarting is
  // true.
  InvokeRepeating([this] { ReSendMyPos(); }, 1.0, 10.0);
}

void Me::SendMyInfo() {
  if (!_rpc) return;
  engine::Settings& s = GetWorld().GetSettings();
  _rpc->SendMyInfo(SignInInfo::PlayerID, SignInInfo::Gender, s.GetInt(setting_keys::kCloth),
                   s.GetInt(setting_keys::kHeadCloth), s.GetInt(setting_keys::kBoat), s.GetInt(setting_keys::kMostoch),
                   s.GetInt(setting_keys::kRosaries), s.GetInt(setting_keys::kGlass));
}

void Me::resend() { SendMyInfo(); }

void Me::ReSendMyPos() {
  OnlineOpritions* op = _rpc ? _rpc->OnlineUser.Get() : nullptr;
  if (!op || !op->MatchStarting) return;
  _rpc->SendZ(Object().Position().z);
  GetLog().Info("Send Psotion Z");
}

void Me::OnFrame() {
  if (an) {
    // The "Attack" flag is the one record of a crash for the animations: Hitted sets it, the
    // revives clear it, and this copies it to rider, boat and shadow.
    const bool crashed = an->GetBool("Attack");
    if (CharacterAnimator) CharacterAnimator->SetBool("Die", crashed);
    if (BoatAnimator) BoatAnimator->SetBool("OverTurned", crashed);
    if (ShadowAnimator) ShadowAnimator->SetBool("die", crashed);
  }
  OnlineOpritions* op = _rpc ? _rpc->OnlineUser.Get() : nullptr;
  if (!timer_fill_ && op && op->Timer_Fill) timer_fill_ = op->Timer_Fill.GetComponent<engine::Image>();
  // With 2 of the 5 seconds left the bar is 0.4 full.
  if (timer_fill_) timer_fill_->fill_amount = Timer / kKnockOutSeconds;
  bending = Bending(Object());
  if (CharacterAnimator) CharacterAnimator->SetFloat("Blend", bending);
}

void Me::OnPhysicsStep() {
  const float dt = static_cast<float>(GetTime().DeltaTime());
  engine::Obj self = Object();
  // One grace time at a time: it ends 2.5 s after the revive that began it.
  if (!CanTakeHit && !hit_back_pending_) {
    hit_back_pending_ = true;
    StartRoutine(GetCanTakeHitBack(static_cast<float>(kGraceSeconds)));
  }
  if (live) {
    // Eases towards the steering instead of jumping. At a step of 0.02 s the factor is 0.068, so
    // full steering from rest turns the boat 1.7 degrees in the first step. The clamp keeps a long
    // step from overshooting.
    dir_boat += (Direction - dir_boat) * std::clamp(dt * 3.4f, 0.0f, 1.0f);
    self.SetRotation(engine::Quat::Euler(0, dir_boat * 25, 0));
  }
  OnlineOpritions* op = _rpc ? _rpc->OnlineUser.Get() : nullptr;
  if (!op || !op->MatchStarting) return;
  switch (Mode) {
    case 0:
      // live is checked besides Mode, so a boat that is still down goes back to the knock-out
      // instead of racing.
      if (!live) {
        Mode = 1;
        return;
      }
      Speed = 1.2f;
      self.Translate(race::RacingMove(dt, Direction, false));
      Timer = kKnockOutSeconds;
      break;
    case 1:
      // Holds the boat on the spot where it was hit, whatever else moved it since the last step.
      self.SetPosition(current_pos);
      // Counts from 5 down to about 0.1, so the boat revives by itself after roughly 4.9 s.
      // ReviveCharacter cuts this short by setting Timer to 0.
      if (Timer > 0.1f) Timer -= dt;
      else if (!live) Revive();
      break;
    case 2:
      Speed = 2.0f;
      self.Translate(race::RacingMove(dt, Direction, true));
      if (BoostEffect) BoostEffect->Restart(GetTime().time);
      // One end of the boost, 3 s after it began.
      if (!mode_back_pending_) {
        mode_back_pending_ = true;
        StartRoutine(GetModeBack(static_cast<float>(kBoostSeconds)));
      }
      break;
    case 3:
      self.Translate(race::CoastMove(dt, TimeWin));
      CanTakeHit = false;
      break;
    default:
      break;
  }
}

engine::Routine Me::GetModeBack(float _t) {
  co_await engine::Wait(_t);
  mode_back_pending_ = false;
  if (BoostEffect) BoostEffect->Stop();
  // Only a boost ends here: a finished boat stays finished, and a boat hit
  // while boosting stays down.
  if (Mode != 2) co_return;
  Mode = 0;
  if (_rpc) _rpc->SendHarp(0);
}

engine::Routine Me::GetCanTakeHitBack(float _t) {
  co_await engine::Wait(_t);
  hit_back_pending_ = false;
  CanTakeHit = true;
}

void Me::Hitted(std::string _type) {
  if (Mode == 3) return;  // a finished boat takes no more hits
  // A "side" hit passes both checks: it counts during the grace time too, and on a boat already
  // down it starts the knock-out time again.
  if (_type != "side" && (!CanTakeHit || !live)) return;
  if (an) an->SetBool("Attack", true);
  Mode = 1;
  OnlineOpritions* op = _rpc ? _rpc->OnlineUser.Get() : nullptr;
  if (op && op->ReviveButton) {
    op->ReviveButton->Object().Show();
    op->ReviveButton->SetInt("time_end", 1);
  }
  live = false;
  Timer = kKnockOutSeconds;
  if (_rpc) _rpc->SendHarp(1);
  // Mode 1 puts the boat back here on each physics step, so the place must be taken at the hit.
  current_pos = Object().Position();
  if (Hit) {
    Hit->pitch = GetRandom().Range(0.56f, 1.37f);
    Hit->Play();
  }
  GetLog().Info("Hitted");
}

void Me::Harp(engine::Obj _set) {
  if (Mode == 3) return;
  // Setting the mode is enough to start the boost: the next physics step of a running match
  // applies the speed and starts the routine that ends it.
  Mode = 2;
  if (_rpc) _rpc->SendHarp(2);
  if (HarpEffectParticales) HarpEffectParticales->Restart(GetTime().time);
  if (_set) _set.Hide();
  if (HarpTaked) HarpTaked->Play();
  GetLog().Info("Harp");
}

void Me::Fish(engine::Obj _set) {
  if (_set) _set.Hide();
  if (OnlineOpritions* op = _rpc ? _rpc->OnlineUser.Get() : nullptr) {
    // The count lives in the match controller and goes up even when there is no label to show it.
    ++op->FishColect;
    if (op->FishText)
      if (auto label = op->FishText.GetComponent<engine::Label>()) label->text = std::to_string(op->FishColect);
  }
  if (FishTaked) FishTaked->Play();
  GetLog().Info("Fish");
}

void Me::Revive() {
  live = true;
  if (an) an->SetBool("Attack", false);
  // Leaving mode 1 is needed for the move below to last, since that mode would return the boat to
  // the place of the hit.
  Mode = 0;
  if (_rpc) _rpc->SendHarp(0);
  OnlineOpritions* op = _rpc ? _rpc->OnlineUser.Get() : nullptr;
  if (op && op->ReviveButton) op->ReviveButton->SetInt("time_end", 2);
  if (_rpc) _rpc->Rivive();
  const engine::Vec3 p = Object().Position();
  Object().SetPosition({0, p.y, p.z - 5});
  // Begins the grace time: the next physics step sees this and starts the routine that sets it
  // back.
  CanTakeHit = false;
}

// live stays false here, which is what lets the knock-out step go on to call Revive, where the
// move and the messages happen.
void Me::ReviveCharacter() {
  Timer = 0;
  OnlineOpritions* op = _rpc ? _rpc->OnlineUser.Get() : nullptr;
  if (op && op->ReviveButton) op->ReviveButton->SetInt("time_end", 2);
  if (an) an->SetBool("Attack", false);
}

void Me::Win() {
  if (Mode == 3) return;  // one finish per race
  // Set before anything is sent, so a second call stops at the check above.
  Mode = 3;
  StartRoutine(AfterWinSecond());
  if (_rpc) _rpc->SendHarp(3);
  GetLog().Info("Win!");
  if (_rpc) _rpc->Anemy_Win();
}

// The boat coasts for a second before the controller is told of the win.
engine::Routine Me::AfterWinSecond() {
  co_await engine::Wait(1.0);
  if (_rpc && _rpc->OnlineUser) _rpc->OnlineUser->ImWin();
}

void Me::RichEndLine() {
  // Win has the same check, but without this one a second crossing would still tell the opponent
  // about the line again.
  if (Mode == 3) return;
  if (_rpc && _rpc->OnlineUser) _rpc->OnlineUser->EndLine = true;
  if (_rpc) _rpc->AnemyRichTheEndline();
  Win();
}

void Me::StartRice() {
  if (!Cam) return;
  if (auto rig = Cam.GetComponent<CameraFollowing>()) {
    if (rig->CameraAnimator) rig->CameraAnimator->SetBool("start", true);
    // One call goes only part of the way to 0: at a frame of 0.02 s the factor is 0.264, and 0.43
    // becomes about 0.32.
    rig->AddIt += (0 - rig->AddIt) * std::clamp(static_cast<float>(GetTime().DeltaTime()) * 13.2f, 0.0f, 1.0f);
  }
}

void Me::SendInfo() {
  OnlineOpritions* op = _rpc ? _rpc->OnlineUser.Get() : nullptr;
  // The opponent's copy takes this name in its own first frame; before that nothing is found and
  // no card is loaded.
  engine::Obj other = GetWorld().Find("Anemy");
  if (!op || !other) return;
  if (auto rpc = other.GetComponent<PlayerRPC>()) op->LoadAnemyData(rpc->_IDUser);
}

void Me::Joined() { GetLog().Info("Heyyy I'm " + Object().Name() + " There Is Player Joined!"); }
