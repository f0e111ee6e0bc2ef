/*
 * Moves the opponent's boat on this device by a mode number instead of by input. The first frame
 * enters the object with the match controller and starts the countdown. After that OnFrame passes
 * the crash flag and the lean to the animators, and OnPhysicsStep moves the boat by Mode: 0
 * racing, 1 down, 2 boosting, 3 finished and coasting. SetMode and Revive change that state from
 * outside, and the boat does not travel until the controller's MatchStarting is true.
 */
#include "game/online/Anemy.h"

#include <algorithm>
#include <string>

#include "game/online/Me.h"
#include "game/online/MuiltyplayerMode.h"
#include "game/online/OnlineOpritions.h"
#include "game/online/PlayerRPC.h"
#include "game/online/racer_motion.h"
#include "platform/engine/world.h"


void Anemy::OnFirstFrame() {
  OnlineOpritions* op = _rpc ? _rpc->OnlineUser.Get() : nullptr;
  if (op) op->StartRoutine(op->_starting_match());
  Object().SetName("Anemy");
  if (op && op->_anemy_user.ID.empty() && _rpc) _rpc->CallResend();
  if (op) {
    for (auto* card : {op->LookingForAdviseray.Get(), op->MeInfo.Get(), op->AnemyInfo.Get(), op->MapInfo.Get()})
      if (card) card->SetBool("Set", true);
    op->_anemy_player = Object();
  }
  auto matchmaking = MuiltyplayerMode::playerInstance;
  if (matchmaking && !matchmaking->IsImFirst) GetLog().Info(std::string(35, 'F'));
  StartRoutine(Joined(0.5f));
}

engine::Routine Anemy::Joined(float _t) {
  co_await engine::Wait(_t);
  OnlineOpritions* op = _rpc ? _rpc->OnlineUser.Get() : nullptr;
  if (!op) co_return;
  // Read after the wait, so a local racer that registers during it is still found.
  Me = op->_me_player;
  if (Me)
    if (auto me = Me.GetComponent<::Me>()) me->Joined();
}

// Returns early once the controller holds an opponent, so OnFrame can call it freely; it registers
// this copy when the first frame found no controller.
void Anemy::Register() {
  OnlineOpritions* op = _rpc ? _rpc->OnlineUser.Get() : nullptr;
  if (!op || op->_anemy_player) return;
  op->_anemy_player = Object();
  Me = op->_me_player;
  if (Me) _rpcAnemy = Me.GetComponent<PlayerRPC>();
}

void Anemy::OnFrame() {
  if (an) {
    const bool crashed = an->GetBool("Attack");
    if (CharacterAnimator) CharacterAnimator->SetBool("Die", crashed);
    if (BoatAnimator) BoatAnimator->SetBool("OverTurned", crashed);
    if (ShadowAnimator) ShadowAnimator->SetBool("die", crashed);
  }
  Register();
  // A quaternion y of 0.1 gives a lean of 0.3, and a straight heading gives 0.5.
  bending = 0.5f - 2.0f * std::clamp(Object().Rotation().y, -2.0f, 2.0f);
  if (CharacterAnimator) CharacterAnimator->SetFloat("Blend", bending);
}

void Anemy::OnPhysicsStep() {
  OnlineOpritions* op = _rpc ? _rpc->OnlineUser.Get() : nullptr;
  if (!op || !op->MatchStarting) return;
  const float dt = static_cast<float>(GetTime().DeltaTime());
  engine::Obj self = Object();
  switch (Mode) {
    case 0:
      Speed = 1.2f;
      self.Translate(race::RacingMove(dt, Direction, false));
      Timer = race::kKnockOutSeconds;
      break;
    // Nothing in this step ends the knock-out: the copy stays put until SetMode brings another
    // mode.
    case 1:
      if (Timer > 0.1f) Timer -= dt;
      break;
    case 2:
      Speed = 2.0f;
      self.Translate(race::RacingMove(dt, Direction, true));
      if (BoostEffect) BoostEffect->Restart(GetTime().time);
      // This case runs on every step of the boost; the flag keeps it to one waiting GetModeBack.
      if (!mode_back_pending_) {
        mode_back_pending_ = true;
        StartRoutine(GetModeBack(static_cast<float>(race::kBoostSeconds)));
      }
      break;
    case 3:
      self.Translate(race::CoastMove(dt, TimeWin));
      break;
    default:
      break;
  }
}

engine::Routine Anemy::GetModeBack(float _t) {
  co_await engine::Wait(_t);
  mode_back_pending_ = false;
  if (BoostEffect) BoostEffect->Stop();
  if (Mode == 2) Mode = 0;  // the boost ends by itself; a finished copy stays finished
}

void Anemy::SetMode(int mode) {
  if (Mode == 3) return;  // the opponent's finish is final
  Mode = mode;
}

void Anemy::Revive() {
  const engine::Vec3 p = Object().Position();
  // The same move as the owner's Me::Revive, so z 120 becomes 115 on both sides.
  Object().SetPosition({0, p.y, p.z - 5});
}

void Anemy::HarpActivat() {
  if (BoostEffect) BoostEffect->Restart(GetTime().time);
}

void Anemy::OnDestroy() { GetLog().Info("You Are Win!"); }
