#pragma once
// The signed-in player's working copy of the profile, as the parts below the
// menu reach it: the store settles a purchase against it, the boat adds a
// run's catch to it, the bag lists its purchases. The menu's profile
// controller (Database, in game/account) keeps it and is the one component
// that implements this; the scene wiring hands it to the others.

#include <optional>

#include "game/shell/ProfileRoundTrip.h"
#include "game/shell/records.h"
#include "platform/engine/component.h"

class ErrorsMasseges;

class ProfileKeeper : public engine::Component {
 public:
  std::optional<User> UpdateInfo = User{};        // own profile; absent when none is stored
  bool _conn = true;                              // connection state; while false the display drops the working copy
  bool ShowError = false;                         // a store purchase waits for the next completed load
  engine::Ref<ErrorsMasseges> error_box_massege;  // the error panel

  // Starts a load of the own profile; its completion settles a waiting purchase.
  virtual void LoadData() = 0;
  // Applies `change` to the working copy at once and stores it in the own
  // record without losing what was stored meanwhile (see
  // ProfileRoundTrip::Apply); a new load follows. `done` hears how it ended.
  virtual void SaveData(ProfileRoundTrip::Change change, ProfileRoundTrip::WriteDone done = {}) = 0;
};
