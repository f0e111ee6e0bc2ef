#include "game/account/Database.h"
#include "game/ads/CheckIfAdReady.h"
#include "game/ads/GoogleAdMobController.h"
#include "game/ads/Rewarded.h"
#include "game/appearance/Bag.h"
#include "game/appearance/FullCharacterSkinning.h"
#include "game/appearance/Product_Item.h"
#include "game/online/MuiltyplayerMode.h"
#include "game/run/CharacterScript.h"
#include "game/run/opritions.h"
#include "game/scenes/scenes.h"
#include "game/scenes/single_player.h"
#include "game/scenes/store/store_catalog.h"
#include "game/scenes/ui_builder.h"
#include "game/shell/Audio_Manger.h"
#include "game/shell/ErrorsMasseges.h"

namespace scenes {

SinglePlayerScene BuildSinglePlayerContent(engine::World& world) {
  engine::World::Construction scope(world);
  // The river's own air, whatever the screens before it set.
  world.GetRender() = engine::RenderSettings{};
  SinglePlayerScene scene;
  scene.canvas = ui::Canvas(world);
  BuildRunContent(world, scene);
  BuildMenuContent(world, scene);
  BuildAppearanceContent(world, scene);
  BuildStoreContent(world, scene);
  BuildAdsContent(world, scene);
  WireSinglePlayerScene(scene);
  // The loading overlay covers every window of the menu, and the error box
  // lies over them all, the overlay included, so that its button takes the tap.
  scene.loading_overlay.BringToFront();
  scene.error_box.BringToFront();
  return scene;
}

void BuildSinglePlayerScene(engine::World& world) { BuildSinglePlayerContent(world); }

void WireSinglePlayerScene(SinglePlayerScene& scene) {
  engine::Ref<opritions> op = scene.op;
  engine::Ref<Database> database = scene.database;

  // The run manager settles purchases against the menu's profile and shows
  // its refusals in the menu's error box; the store is its window.
  op->_database = database;
  op->error_box = scene.error_box;
  op->Store = scene.store_window;
  op->Wait = scene.store_wait;
  op->Purchases.assign(OwnedFlagCount(), false);

  // The menu's profile controller marks owned items in the run manager and
  // dresses the menu's character after each load.
  database->op = op;
  database->fullCharacter = scene.full_character;

  // The run manager connects matchmaking early; matchmaking shows "ShouldSignIn" in the menu's error box.
  op->muiltyplayer = scene.matchmaking;
  scene.matchmaking->_error_massage = scene.errors;

  // The boat adds a run's catch to the menu's profile.
  scene.boat->db = database;

  // Each buy button buys its product through the run manager, which also
  // tells whether the item is owned already.
  for (const StoreOffer& offer : scene.offers) {
    offer.item->op = op;
    const std::string product = offer.product;
    offer.item->_button->on_click.AddListener([op, product] { op->Buy(product); });
  }

  // The bag lists the profile's purchases and dresses the menu's character.
  scene.bag->db = database;
  scene.bag->FullCharacter = scene.full_character;

  // The menu's buttons open the store and the bag.
  engine::Obj bag_window = scene.bag_window;
  scene.shop_button.Require<engine::Button>().on_click.AddListener([op] { op->ShowStore(); });
  scene.bag_button.Require<engine::Button>().on_click.AddListener([bag_window] { bag_window.Show(); });

  // The settings window's music switch turns the run's music on and off.
  scene.audio->music = scene.boat->music;

  // The ads report to the run manager; the second network's rewards reach the
  // menu's profile and the boat, and gift cards wait for its ads. The menu's
  // offers and the revive window's button watch an ad; the revive takes the
  // second network's ad when it has one loaded, else the first network's.
  engine::Ref<GoogleAdMobController> admob = scene.admob;
  engine::Ref<Rewarded> rewarded = scene.rewarded;
  engine::Ref<CharacterScript> boat = scene.boat;
  op->GoogleAdMob = admob;
  admob->OP = op;
  rewarded->OP = op;
  rewarded->db = database;
  rewarded->Ch_cs = boat;
  database->rewarded_ads = rewarded;
  op->FloatingAddFish = scene.ad_fish_offer.GetComponent<engine::Animator>();
  op->FloatingAddDimound = scene.ad_diamond_offer.GetComponent<engine::Animator>();
  op->FishNotifcation = scene.ad_fish_offer.Child("Badge");
  op->DimoundNotifcation = scene.ad_diamond_offer.Child("Badge");
  scene.ad_fish_offer.Require<engine::Button>().on_click.AddListener([rewarded] { rewarded->ShowRewarded(1); });
  scene.ad_diamond_offer.Require<engine::Button>().on_click.AddListener([rewarded] { rewarded->ShowRewarded(2); });
  scene.revive_ad_button.Require<engine::Button>().on_click.AddListener([rewarded, admob] {
    if (rewarded->Loaded) return rewarded->ShowRewarded(3);
    admob->ShowRewardedAd();
  });
  admob->OnUserEarnedRewardEvent.AddListener([boat] {
    boat->AdShow();
    boat->continue_game();
  });
  for (engine::Obj button : {scene.ad_fish_offer, scene.ad_diamond_offer, scene.revive_ad_button})
    button.Require<CheckIfAdReady>().Op = op;
}

}  // namespace scenes
