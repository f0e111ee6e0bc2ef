#pragma once
// The scene "SinglePlayer": the main menu and the single-player run share it.
// It is built in two passes. The builders of its parts (run, menu,
// appearance, store) each make their own objects and put the ones other
// parts need into this record; then WireSinglePlayerScene makes every link
// from one part to another, once all of them exist, inside the same
// construction scope (so every component is created with its links set).

#include <string>
#include <vector>

#include "platform/engine/engine.h"

class Audio_Manger;
class Bag;
class CharacterScript;
class Database;
class ErrorsMasseges;
class FullCharacterSkinning;
class GoogleAdMobController;
class MuiltyplayerMode;
class Rewarded;
class Product_Item;
class opritions;

namespace scenes {

// One buy button of the store, with the product text its tap buys.
struct StoreOffer {
  engine::Ref<Product_Item> item;
  std::string product;
};

struct SinglePlayerScene {
  engine::Obj canvas;  // the menu's and the run's interface root

  // --- the run (BuildRunContent) ---
  engine::Ref<opritions> op;             // the run manager "Op"
  engine::Obj character;                 // the boat object "Character"
  engine::Ref<CharacterScript> boat;     // its controller

  // --- the menu (BuildMenuContent) ---
  engine::Obj menu;                    // the main menu's root "MainMenu"
  engine::Ref<Database> database;      // the profile controller
  engine::Obj error_box;               // the error box window
  engine::Ref<ErrorsMasseges> errors;  // its panel controller
  engine::Obj loading_overlay;         // covers the menu until the profile is read
  engine::Obj shop_button, bag_button;  // the menu's buttons that open the store and the bag
  engine::Ref<Audio_Manger> audio;     // applies the stored sound and music switches
  engine::Ref<MuiltyplayerMode> matchmaking;  // the live matchmaking controller behind the multiplayer button

  // --- the appearance (BuildAppearanceContent) ---
  engine::Ref<FullCharacterSkinning> full_character;  // the character shown in the menu

  // --- the store (BuildStoreContent) ---
  engine::Obj store_window;         // "Store"
  engine::Obj store_wait;           // "Wait", shown while a purchase waits for the profile
  std::vector<StoreOffer> offers;   // the store's buy buttons
  engine::Obj bag_window;           // "Bag"
  engine::Ref<Bag> bag;             // its controller

  // --- the ads (BuildAdsContent) ---
  engine::Ref<GoogleAdMobController> admob;   // the first network's controller
  engine::Ref<Rewarded> rewarded;             // the second network's rewarded ads
  engine::Obj ad_fish_offer, ad_diamond_offer;  // the menu's offers to watch an ad
  engine::Obj revive_ad_button;               // the revive window's "WatchAd"
};

// The whole scene: every part, then the wiring; returns the record.
SinglePlayerScene BuildSinglePlayerContent(engine::World& world);

// The run: "Op", "Character", the camera rig, the river segment templates.
void BuildRunContent(engine::World& world, SinglePlayerScene& scene);
// The main menu's windows and controllers: sign-in, profile, loading overlay,
// settings, gift cards, error box.
void BuildMenuContent(engine::World& world, SinglePlayerScene& scene);
// The character in the menu and in the boat (on "Character"), with every
// appearance item, and the menu's look choices.
void BuildAppearanceContent(engine::World& world, SinglePlayerScene& scene);
// The store window and the bag window.
void BuildStoreContent(engine::World& world, SinglePlayerScene& scene);
// Both ad networks' controllers, the ad screen and the menu's ad offers.
void BuildAdsContent(engine::World& world, SinglePlayerScene& scene);
// Every link between the parts: the run manager's profile controller, error
// box and store; the menu's run manager and character; the boat's profile
// controller; the store's buy buttons; the bag's profile and character; the
// menu buttons that open the store and the bag; the run's music under the
// menu's audio switches.
void WireSinglePlayerScene(SinglePlayerScene& scene);

}  // namespace scenes
