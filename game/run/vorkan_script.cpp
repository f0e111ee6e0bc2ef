/*
 * Moves the creature through steps that each run two seconds after the frame that scheduled them.
 * Both modes aim at the target's x and z at a fixed height, and pass their state to animators as
 * integers. The single-player step takes its speed from the run manager and reports a strike to
 * the boat controller; the online step latches attack, which the following steps turn into the
 * animation and the opened hit volume.
 */
#include "game/run/vorkan_script.h"

#include "game/shell/race_hooks.h"
#include "game/run/CharacterScript.h"
#include "game/run/opritions.h"
#include "game/shell/PlayerSet.h"

namespace {
constexpr double kStepDelay = 2.0;        // each frame's step runs this much later
constexpr float kTargetHeight = -0.82f;   // the target point is taken at this height
constexpr float kChaseRange = 6.4f;
constexpr float kCloseEnough = 0.4f;
constexpr float kAttackRange = 2.2f;
constexpr float kStrikeRange = 0.4f;
constexpr float kEscapeRange = 20;
constexpr float kOnlineSwimSpeed = 2.4f;
constexpr float kOnlineAttackRange = 1.6f;
}  // namespace

void vorkan_script::OnFirstFrame() {
  // Online, player is not looked up here, and OnlineStep does nothing until it is set.
  if (PlayerSet::MuiltyPlayerStart) return;
  OP = GetWorld().Find("Op").GetComponent<opritions>();
  engine::Obj character = GetWorld().Find("Character");
  player = character.Child("BOAT");
  b_m = character.GetComponent<CharacterScript>();
  point2 = player.Child("boat").Child("Point1");
}

void vorkan_script::OnFrame() { StartRoutine(StepLater()); }

engine::Routine vorkan_script::StepLater() {
  // Every frame starts its own routine, so many steps wait at once and then run about one per
  // frame.
  co_await engine::Wait(kStepDelay);
  if (PlayerSet::MuiltyPlayerStart) OnlineStep();
  else SinglePlayerStep();
}

engine::Vec3 vorkan_script::TargetPoint() const {
  engine::Vec3 p = player.Position();
  return {p.x, kTargetHeight, p.z};
}

void vorkan_script::SinglePlayerStep() {
  engine::Guarded([&] {
    engine::Obj self = Object();
    speed = OP->VorkanSpeed;
    engine::Vec3 target = TargetPoint();
    // Playback rate follows swimming speed linearly: 1.2 gives 0.7, and 6.0 gives 2.0.
    an->speed = (OP->VorkanSpeed - 1.2f) * 1.3f / 4.8f + 0.7f;

    float d = engine::Distance(self.Position(), target);
    if (d < kChaseRange && d > kCloseEnough) {
      an_audio->SetInt("walk", 1);
      an->SetInt("doing", 1);
      // The move uses the heading left by the previous step; LookAt then corrects it for the next.
      self.Translate({0, 0, speed * GetTime().DeltaTime()});
      self.LookAt(target);
    }
    // Measured again after the move. At 2.0 units both branches run, and the attack values
    // overwrite the chase ones.
    float after = engine::Distance(self.Position(), target);
    if (after < kAttackRange) {
      an_audio->SetInt("walk", 2);
      an->SetInt("doing", 2);
    }
    if (engine::Distance(point_1.Position(), point2.Position()) < kStrikeRange && PlayerSet::GameStart) {
      b_m->hited(self);
      self.Destroy(1.0);
    }
    // Distance removes only a creature left in the chase state, not one in another state.
    if (an->GetInt("doing") == 1 && after > kEscapeRange) self.Destroy();
    if (b_m->BoatAnimaton->GetBool("OverTurned")) an_audio->SetInt("walk", 3);
  });
}

void vorkan_script::OnlineStep() {
  if (!player) return;
  engine::Obj self = Object();
  if (attack) {
    an->SetInt("doing", 2);
    engine::Obj box = HitBox;
    // The handle is captured by value and tested when the call fires, since the box may be gone by
    // then.
    Invoke([box] { if (box) box.Show(); }, 0.9);
  }
  if (player.Require<RacerHooks>().Mode == 1) {
    an->SetInt("doing", 3);
    engine::Obj box = HitBox;
    Invoke([box] { if (box) box.Hide(); }, 0.4);
    self.Destroy(3.0);
    return;
  }
  if (!attack) an->SetInt("doing", 1);
  player_pos = TargetPoint();
  self.Translate({0, 0, kOnlineSwimSpeed * GetTime().DeltaTime()});
  Distans = engine::Distance(self.Position(), player_pos);
  if (Distans < kOnlineAttackRange) {
    attack = true;
    self.Destroy(3.0);
    GetLog().Info("Vorkan Attack");
  } else {
    self.LookAt(player_pos);
  }
}
