#pragma once
// A second reader of the player's own record in the race scene: reads it on
// its first frame (a failed read starts the load again) and stores a change
// of it when asked.

#include <optional>

#include "game/shell/ProfileRoundTrip.h"
#include "game/shell/records.h"
#include "platform/engine/engine.h"

class DatabaseOnline : public engine::Component {
 public:
  void OnFirstFrame() override { round_trip_.Load(); }
  // A guarded change of the own record, stored; a new load follows.
  void SaveData(ProfileRoundTrip::Change change, ProfileRoundTrip::WriteDone done = {}) {
    round_trip_.Apply(std::move(change), ProfileRoundTrip::Guard::Guarded, ProfileRoundTrip::AfterWrite::Reload,
                      std::move(done));
  }
  const std::optional<User>& Info() const { return UpdateInfo; }

 private:
  std::optional<User> UpdateInfo = User{};
  ProfileRoundTrip round_trip_{*this, UpdateInfo};
};
