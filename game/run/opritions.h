#pragma once
// The single-player run manager on the object "Op": starts a run, lays the
// river ahead of the boat, raises the creature's and the buffalo's speeds,
// drifts the fog, pauses and resumes, asks for ads, reloads the scene after a
// run, switches to the online race and shows the ad-reward offers. It also
// carries the store's operations and the owned-item flags.

#include <string>
#include <vector>

#include "game/ads/ad_links.h"
#include "platform/engine/engine.h"

class GoogleAdMobController;
class MatchmakingHooks;
class ProfileKeeper;

class opritions : public AdReadiness {
 public:
  // --- the run ---
  engine::Obj Player;                           // the boat; its z is copied to forword
  float forword = 0;                            // the boat's current z
  float point = 19.3f;                          // distance ahead of the boat for the next segment
  std::vector<engine::Template> Environments;   // river segment templates
  std::vector<engine::Obj> ENV_in_scene;        // every segment created so far, in order
  int t = 0;                                    // segment counter
  bool forwording = true;                       // sign of the counter step
  bool bb = false;                              // true for 1 s after a segment's creation
  int lastValue = 0;                            // second draw of the last UniqueRandomInt
  float VorkanSpeed = 1.2f;                     // the creature's forward speed
  float BuffaloSpeed = 1.0f;                    // the buffalo's forward speed off-line
  float time_match_stated = 0;                  // run seconds since the last fog change
  float fog = 0.055f;                           // current fog density
  bool fog_density = false;                     // fog target: false light (0.029), true dense (0.07)
  engine::Ref<engine::Animator> Camera, UI, UI_Arrow, Frog;  // start-of-run animations
  engine::Ref<engine::Animator> puase_animation;             // the pause window
  static inline bool pause_game = false;                     // paused by pause()
  engine::Ref<engine::Animator> FloatingAddFish, FloatingAddDimound;  // ad-reward offers
  engine::Obj FishNotifcation, DimoundNotifcation;                    // their badges
  // Ad_rewoarded_Ready, Ad_interstitial_Ready (AdReadiness): written by the ad controllers.
  engine::Ref<GoogleAdMobController> GoogleAdMob;
  engine::Ref<MatchmakingHooks> muiltyplayer;
  // Held for the scene.
  engine::Obj GameOver, NextWindow, DynamicJoistick, FixedJoistick, tut_object, B_M;
  float deltaTime = 0;
  int last_myInt = 0;
  bool grweg = false;

  // --- the store ---
  std::string JsonBuy;            // product text of the purchase waiting for a profile load
  std::vector<bool> Purchases;    // owned flag of every item number
  engine::Obj Wait;               // shown while the profile loads
  engine::Obj Store;              // the store window
  engine::Obj error_box;          // carries the error panel
  engine::Ref<ProfileKeeper> _database;  // the menu's profile controller

  void OnCreate() override;
  void OnFrame() override;

  // Starts (true) or stops (false) the run's movement and its start animations.
  void StartGame(bool _set);
  // After 2 s asks the ad controller for an ad: 1 rewarded, 0 interstitial.
  void RequstAd(int _set);
  // Toggles the fog target.
  void change_fog();
  // Connects to the multiplayer service unless connected.
  void tryconnect();
  // Creates the next river segment at z = pathPoint (`env` is not used).
  void creating_(float pathPoint, int env);
  // A draw in [min, max) that avoids repeating a pair of equal draws.
  int UniqueRandomInt(int min, int max);
  void deleting() {}
  void pause();
  void stop();
  void resume();
  // Loads the online race scene.
  void StartOnline();
  // Time scale 1, then reloads the current scene 2 s later.
  void ReloadAfterIntrAd();

  // Store: starts a purchase of the product text `_set`.
  void Buy(const std::string& _set);
  // Store: settles the pending purchase against the freshly loaded profile.
  void BuyOpration();
  // Store: marks item `_number` as owned.
  void BuyIsDone(int _number);
  // Store: opens the store window.
  void ShowStore();

 private:
  engine::Routine ClearSegmentFlag();
  engine::Routine RequestAdLater(int kind);
  engine::Routine HidePauseWindowLater();
  engine::Routine ReloadLater();
  engine::Routine ShowStoreAgain();
};
