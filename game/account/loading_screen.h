#pragma once
// The main menu's loading overlay: covers the menu until the signed-in
// player's profile has been read (retrying the read meanwhile), gives up
// with "NoNetworkInStart" after 8 s, and shows one of seven tips in the
// interface's language.

#include <vector>

#include "platform/engine/engine.h"

class Database;
class ErrorsMasseges;

class loading_screen : public engine::Component {
 public:
  engine::Ref<Database> db;              // the profile controller whose load is retried
  float _timer = 8.0f;                   // s of game time before the overlay gives up
  engine::Ref<ErrorsMasseges> box_error; // the error panel
  std::vector<engine::Obj> English_info; // 7 tip panels in English
  std::vector<engine::Obj> Arabic_info;  // 7 tip panels in Arabic

  void OnFirstFrame() override;
  void OnFrame() override;

  // Loads the profile again until it has been loaded.
  void ReloadData();

 private:
  // Hides the overlay `seconds` of game time from now (the first schedule to expire wins).
  void ScheduleHide(double seconds);
  engine::Routine HideLater(double seconds);
  void PlayHide();

  engine::RoutineId reload_ = 0;
  bool reloading_ = false;
  bool hide_soon_ = false;   // the 0.5 s hide is scheduled
  bool hide_late_ = false;   // the 2 s hide is scheduled
};
