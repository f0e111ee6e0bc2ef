#pragma once
// One friend in the friends window: shows the friend's name, picture and
// gender. On its first frame it moves its list to local x = 50.

#include "game/social/PlayerEntry.h"

class MuiltyplayerMode;

class Friends : public PlayerEntry {
 public:
  engine::Ref<MuiltyplayerMode> Muiltyplayer;  // the multiplayer controller, on the object "Muiltyplayer"

  void OnCreate() override;
  void OnFirstFrame() override;
};
