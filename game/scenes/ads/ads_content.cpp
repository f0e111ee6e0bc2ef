// The ads of the scene "SinglePlayer": the ad screen over everything, both
// networks' controllers, the menu's offers to watch an ad for fish or
// diamonds, and the revive window's ad button.

#include "game/account/Database.h"
#include "game/ads/ADS.h"
#include "game/ads/CheckIfAdReady.h"
#include "game/ads/GoogleAdMobController.h"
#include "game/ads/Rewarded.h"
#include "game/ads/admob_controller.h"
#include "game/scenes/run/run_scene.h"
#include "game/scenes/single_player.h"
#include "game/scenes/ui_builder.h"
#include "platform/ads/ad_screen.h"

namespace scenes {

namespace {

using engine::Obj;

// An offer button of the menu: watches an ad for reward kind `kind`, lit
// while a rewarded ad is ready, with its badge.
Obj Offer(engine::World& world, SinglePlayerScene& scene, Obj parent, const char* name, const char* caption,
          engine::Vec2 at, engine::Ref<Rewarded> rewarded, int kind, Obj& badge) {
  Obj button = ui::Button(world, parent, name, caption, at, [rewarded, kind] { rewarded->ShowRewarded(kind); }, 360, 90);
  ui::Animated(button);
  badge = ui::Panel(world, button, "Badge", {at.x + 170, at.y - 40}, 30, 30, {1, 0, 0, 1}, false);
  button.AddComponent<CheckIfAdReady>([&](CheckIfAdReady& c) {
    c.Reworded = true;
    c.Op = scene.op;
    c.AdButton = button;
  });
  return button;
}

}  // namespace

void BuildAdsContent(engine::World& world, SinglePlayerScene& scene) {
  Obj holder = world.CreateObject("Ads");
  Obj status = ui::Text(world, scene.canvas, "AdStatus", "", {540, 1880}, 20, 1000, 40);
  status.Hide();  // the developers' status text; copy() puts it on the clipboard
  auto admob = holder.AddComponent<GoogleAdMobController>([&](GoogleAdMobController& c) {
    c.OP = scene.op;
    c.statusText = status;
  });
  scene.op->GoogleAdMob = admob;
  world.CreateObject("admob", holder).AddComponent<admob_controller>([&](admob_controller& a) { a.GoogleAdmob = admob; });
  world.CreateObject("ADS", holder).AddComponent<ADS>();

  auto boat = scene.character.GetComponent<CharacterScript>();
  auto rewarded = world.CreateObject("Rewarded", holder).AddComponent<Rewarded>([&](Rewarded& r) {
    r.OP = scene.op;
    r.db = scene.database;
    r.Ch_cs = boat;
  });
  if (scene.database) scene.database->rewarded_ads = rewarded;

  // The menu's offers.
  if (scene.menu) {
    Obj fish = Offer(world, scene, scene.menu, "WatchAdFish", "Watch: +fish", {300, 290}, rewarded, 1,
                     scene.op->FishNotifcation);
    Obj diamonds = Offer(world, scene, scene.menu, "WatchAdDiamonds", "Watch: +diamonds", {780, 290}, rewarded, 2,
                         scene.op->DimoundNotifcation);
    scene.op->FloatingAddFish = fish.GetComponent<engine::Animator>();
    scene.op->FloatingAddDimound = diamonds.GetComponent<engine::Animator>();
  }

  // The revive window's ad: the second network's when it has one loaded,
  // else the first network's, whose reward revives the boat.
  Obj watch = scene.canvas.Child(run::kHud).Child(run::kReviveWindow).Child(run::kWatchAd);
  watch.Require<engine::Button>().on_click.AddListener([rewarded, admob] {
    if (rewarded->Loaded) return rewarded->ShowRewarded(3);
    admob->ShowRewardedAd();
  });
  admob->OnUserEarnedRewardEvent.AddListener([boat] {
    boat->AdShow();
    boat->continue_game();
  });
  watch.AddComponent<CheckIfAdReady>([&](CheckIfAdReady& c) {
    c.Reworded = true;
    c.Op = scene.op;
    c.AdButton = watch;
  });

  // The ad screen lies over every other widget.
  Obj screen = world.CreateObject("AdScreen", scene.canvas);
  screen.AddComponent<ads::AdScreen>();
}

}  // namespace scenes
