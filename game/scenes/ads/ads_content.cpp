// The ads of the scene "SinglePlayer": the ad screen over everything, both
// networks' controllers, and the buttons that watch an ad (the menu's offers
// for fish and diamonds, the revive window's), each lit while a rewarded ad
// is ready. WireSinglePlayerScene links them to the other parts.

#include "game/ads/ADS.h"
#include "game/ads/CheckIfAdReady.h"
#include "game/ads/GoogleAdMobController.h"
#include "game/ads/InitializeAd.h"
#include "game/ads/Rewarded.h"
#include "game/ads/admob_controller.h"
#include "game/scenes/run/run_scene.h"
#include "game/scenes/show_when_uncovered.h"
#include "game/scenes/single_player.h"
#include "game/scenes/ui_builder.h"
#include "platform/ads/ad_screen.h"

namespace scenes {

namespace {

using engine::Obj;

// A button lit only while a rewarded ad is ready.
void LitWhileAdReady(Obj button) {
  button.AddComponent<CheckIfAdReady>([&](CheckIfAdReady& c) {
    c.Reworded = true;
    c.AdButton = button;
  });
}

// An offer of the menu to watch an ad, with its badge.
Obj Offer(engine::World& world, Obj parent, const char* name, const char* caption, engine::Vec2 at) {
  Obj button = ui::Button(world, parent, name, caption, at, {}, 360, 90);
  ui::Animated(button);
  ui::Panel(world, button, "Badge", {at.x + 170, at.y - 40}, 30, 30, {1, 0, 0, 1}, false);
  LitWhileAdReady(button);
  // Made after the menu's windows, it would lie over them: it steps aside while one is open.
  ShowWhileUncovered(world, parent, button);
  return button;
}

}  // namespace

void BuildAdsContent(engine::World& world, SinglePlayerScene& scene) {
  Obj holder = world.CreateObject("Ads");
  // The developers' status text (copy() puts it on the clipboard).
  Obj status = ui::Text(world, scene.canvas, "AdStatus", "", {540, 1880}, 20, 1000, 40);
  status.Hide();
  scene.admob = holder.AddComponent<GoogleAdMobController>([&](GoogleAdMobController& c) { c.statusText = status; });
  auto admob = scene.admob;
  world.CreateObject("admob", holder).AddComponent<admob_controller>([&](admob_controller& a) { a.GoogleAdmob = admob; });
  world.CreateObject("ADS", holder).AddComponent<ADS>();
  world.CreateObject("InitializeAd", holder).AddComponent<InitializeAd>();
  scene.rewarded = world.CreateObject("Rewarded", holder).AddComponent<Rewarded>();

  // Under the counters they add to, clear of the menu's buttons at the bottom.
  scene.ad_fish_offer = Offer(world, scene.menu, "WatchAdFish", "Watch: +fish", {260, 310});
  scene.ad_diamond_offer = Offer(world, scene.menu, "WatchAdDiamonds", "Watch: +diamonds", {800, 310});
  scene.revive_ad_button = scene.canvas.Child(run::kHud).Child(run::kReviveWindow).Child(run::kWatchAd);
  LitWhileAdReady(scene.revive_ad_button);

  // The ad screen lies over every other widget.
  world.CreateObject("AdScreen", scene.canvas).AddComponent<ads::AdScreen>();
}

}  // namespace scenes
