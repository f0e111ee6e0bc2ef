#pragma once
// The main menu's profile controller: keeps the working copy of the signed-in
// player's record, loads it from the document store and writes it back.

#include <optional>
#include <string>

#include "game/account/records.h"
#include "platform/engine/component.h"

class opritions;
class ErrorsMasseges;

class Database : public engine::Component {
 public:
  std::optional<User> UpdateInfo = User{};  // working copy of the own profile; absent when none is stored
  ImageUser UpdateImageUser;                // the loaded photo record
  bool _conn = true;                        // connection state; while false the display drops the working copy
  bool ShowError = false;                   // a store purchase waits for the next completed load
  bool CheckifUID = false;                  // a short-ID assignment was started by this controller

  engine::Ref<opritions> op;                       // the run manager (store settling)
  engine::Ref<ErrorsMasseges> error_box_massege;  // the error panel

  // Starts a load of the own profile.
  virtual void LoadData();
  // Writes the working copy to User/<ID> (unguarded); a new load follows.
  virtual void SaveData();
};
