#pragma once
// Counts the race's result in the player's own record: sits on the win and
// the lose panel of the race scene, and counts each time its panel is shown
// (the match controller lets only the first result of a race count).

#include <optional>

#include "game/shell/ProfileRoundTrip.h"
#include "game/shell/records.h"
#include "platform/engine/engine.h"

class OnlineOpritions;

class WinOrLose : public engine::Component {
 public:
  bool Win = false;                 // the win panel's instance
  engine::Ref<OnlineOpritions> OP;  // the match controller; its FishColect is the race's catch

  // The panel was shown: the result is counted once the own record is read.
  void OnEnable() override;
  void LoadData();
  // Applies `change` to the own record and stores it (guarded).
  void SaveData(ProfileRoundTrip::Change change);

 private:
  void Count();

  std::optional<User> UpdateInfo = User{};
  ProfileRoundTrip round_trip_{*this, UpdateInfo};
  bool counting_ = false;  // this showing waits for its read
};
