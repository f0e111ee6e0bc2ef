/*
 * Sets up a started single-player run for measurements and revives it whenever it stops. The
 * constructor must load the scene and tap start before it can switch off parts of the boat and
 * play the warm-up frames.
 */
#include "apps/drive/moving_run.h"

#include "game/run/Hit_Trigger.h"
#include "game/run/rockroad.h"
#include "game/scenes/scenes.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/scene_names.h"
#include "game/shell/setting_keys.h"

namespace drive {

namespace {
constexpr double kFrame = 1.0 / 60;
}  // namespace

MovingRun::MovingRun(int mode, int warm_up_frames) {
  // This state is shared beyond one world, so it is reset here and again in the destructor.
  PlayerSet::Reset();
  world.GetSettings().SetInt(setting_keys::kMode, mode);
  scenes::RegisterAll(world);
  world.GetScenes().Load(kSinglePlayerScene);
  world.Step(0);
  world.Run(2.5);  // the signed-out menu's overlay goes
  run = scenes::run::FindRunObjects(world);
  world.GetInput().Tap(run.Part(scenes::run::kStartButton));
  world.Step(kFrame);
  run.character.Require<Hit_Trigger>().SetEnabled(false);
  run.character.Child("Keel").Require<rockroad>().SetEnabled(false);
  run.op->Ad_rewoarded_Ready = true;
  for (int i = 0; i < warm_up_frames; ++i) Frame();  // a few segments laid
}

MovingRun::~MovingRun() { PlayerSet::Reset(); }

void MovingRun::Frame() {
  world.Step(kFrame);
  // A run still going needs nothing more; otherwise the ad is shown first, then the game
  // continues.
  if (PlayerSet::GameStart) return;
  run.boat->AdShow();
  run.boat->continue_game();
}

}  // namespace drive
