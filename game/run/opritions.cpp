/*
 * Keeps the single-player run's changing state and carries out the operations called on it. Each
 * frame copies the boat's z and moves the fog, but the fog timer and both creature speeds advance
 * only while PlayerSet::GameStart is true. StartGame sets that shared flag, which also gates the
 * removal of old segments in creating_. Delayed work runs in routines, so the methods that start
 * one return before it has finished.
 */
#include "game/run/opritions.h"

#include <algorithm>

#include "game/ads/GoogleAdMobController.h"
#include "game/shell/race_hooks.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/scene_names.h"
#include "game/shell/setting_keys.h"

namespace {
constexpr float kLightFog = 0.029f;
constexpr float kDenseFog = 0.07f;
constexpr float kFogChangeSeconds = 33.0f;
constexpr float kSpeedGrowthPerSecond = 0.009f;
}  // namespace

void opritions::OnCreate() {
  GetLog().Info("GameMode Is: " + std::to_string(GetWorld().GetSettings().GetInt(setting_keys::kMode)));
  fog = 0.055f;
}

void opritions::OnFrame() {
  const float dt = GetTime().DeltaTime();
  forword = Player.Position().z;

  // The fog drifts toward its target.
  float target = fog_density ? kDenseFog : kLightFog;
  // Each frame closes a fraction of the remaining gap: at dt 0.02 the factor is 0.008, so fog
  // 0.055 heading for 0.029 drops by about 0.0002. The clamp keeps a very long frame from
  // overshooting the target.
  fog += (target - fog) * std::clamp(dt * 0.4f, 0.0f, 1.0f);
  if (time_match_stated >= kFogChangeSeconds) {
    time_match_stated = 0;
    change_fog();
  }
  GetWorld().GetRender().fog_density = fog;

  if (PlayerSet::GameStart) {
    time_match_stated += dt;
    // Growth is linear in run time: 100 s adds 0.9, taking the creature from 1.2 to 2.1.
    VorkanSpeed += dt * kSpeedGrowthPerSecond;
    BuffaloSpeed += dt * kSpeedGrowthPerSecond;
  }

  // The offers to watch an ad for fish or diamonds follow the rewarded ad's readiness.
  if (FloatingAddDimound) FloatingAddDimound->SetBool("Set", Ad_rewoarded_Ready);
  if (FloatingAddFish) FloatingAddFish->SetBool("Set", Ad_rewoarded_Ready);
  if (FishNotifcation) FishNotifcation.SetShown(Ad_rewoarded_Ready);
  if (DimoundNotifcation) DimoundNotifcation.SetShown(Ad_rewoarded_Ready);
}

void opritions::StartGame(bool _set) {
  PlayerSet::GameStart = _set;
  if (Camera) Camera->SetBool("start", _set);
  if (UI) UI->SetBool("Start", _set);
  // The frog gets true for either value of _set, unlike the animators around it.
  if (Frog) Frog->SetBool("Stop", true);
  if (GetWorld().GetSettings().GetInt(setting_keys::kMode) == 1 && UI_Arrow) UI_Arrow->SetBool("Set", _set);
}

void opritions::RequstAd(int _set) { StartRoutine(RequestAdLater(_set)); }

engine::Routine opritions::RequestAdLater(int kind) {
  co_await engine::Wait(2.0);
  if (kind == 1) GoogleAdMob->RequestAndLoadRewardedAd();
  else if (kind == 0) GoogleAdMob->RequestAndLoadInterstitialAd();
}

void opritions::change_fog() {
  fog_density = !fog_density;
  GetLog().Info("Fog Change");
}

void opritions::tryconnect() {
  if (!muiltyplayer->Connected) muiltyplayer->TryConnect();
}

int opritions::UniqueRandomInt(int min, int max) {
  auto& random = GetRandom();
  int a = random.Range(min, max);
  int b = random.Range(min, max);
  lastValue = b;
  // Draws 3 and 5 return 3. Draws 4 and 4 return a fifth draw, which can still be 4, so equal
  // results in a row remain possible.
  if (a != b) return a;
  random.Range(min, max);
  random.Range(min, max);
  return random.Range(min, max);
}

void opritions::creating_(float pathPoint, int /*env*/) {
  // Runs before the new segment is appended: with entries 0 to 4 it destroys entry 2, leaving 3, 4
  // and the coming 5. Indexing from the end relies on destroyed entries staying in the list.
  if (t > 2 && PlayerSet::GameStart && ENV_in_scene.size() >= 3) {
    engine::Obj old = ENV_in_scene[ENV_in_scene.size() - 3];
    if (old) old.Destroy();  // the list keeps the entry
  }
  bb = true;
  if (Environments.empty()) {
    GetLog().Warning("No river segment templates to create from");
    return;
  }
  const int count = static_cast<int>(Environments.size());
  GetLog().Info(std::to_string(UniqueRandomInt(0, count)));
  // A fresh draw, so the number logged above need not be the template used.
  int index = UniqueRandomInt(0, count);
  engine::Obj segment = GetWorld().Spawn(Environments[index], {0, 0, pathPoint});
  engine::Guarded([&] { segment.Show(); });
  ENV_in_scene.push_back(segment);
  StartRoutine(ClearSegmentFlag());
  t += forwording ? 1 : -1;
}

engine::Routine opritions::ClearSegmentFlag() {
  co_await engine::Wait(1.0);
  bb = false;
}

void opritions::pause() {
  GetWorld().SetTimeScale(0);
  puase_animation.Object().Show();
  puase_animation->SetBool("Puase", true);
  pause_game = true;
}

void opritions::stop() { GetWorld().SetTimeScale(0); }

void opritions::resume() {
  GetWorld().SetTimeScale(1);
  pause_game = false;
  puase_animation->SetBool("Puase", false);
  StartRoutine(HidePauseWindowLater());
}

engine::Routine opritions::HidePauseWindowLater() {
  // The window stays shown for this wait, leaving the closing animation time to play.
  co_await engine::Wait(0.8);
  puase_animation.Object().Hide();
}

void opritions::StartOnline() { GetWorld().GetScenes().Load(kOnlineScene); }

void opritions::ReloadAfterIntrAd() {
  GetWorld().SetTimeScale(1);
  StartRoutine(ReloadLater());
}

engine::Routine opritions::ReloadLater() {
  co_await engine::Wait(2.0);
  auto& scenes = GetWorld().GetScenes();
  scenes.Load(scenes.ActiveIndex());
}
