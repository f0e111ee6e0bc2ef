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

  // The menu's offers (made with the menu, under its windows) are lit while an ad is ready.
  LitWhileAdReady(scene.ad_fish_offer);
  LitWhileAdReady(scene.ad_diamond_offer);
  scene.revive_ad_button = scene.canvas.Child(run::kHud).Child(run::kReviveWindow).Child(run::kWatchAd);
  LitWhileAdReady(scene.revive_ad_button);

  // The ad screen lies over every other widget.
  world.CreateObject("AdScreen", scene.canvas).AddComponent<ads::AdScreen>();
}

}  // namespace scenes
