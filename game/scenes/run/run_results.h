#pragma once
// What a run earned, carried over the scene's reload so that the menu shows
// it: the recorder follows the boat's counters and distance while the run
// moves and keeps itself across the reload; the menu's panel takes a
// finished record once, shows it and lets the record go.

#include <string>

#include "game/run/CharacterScript.h"
#include "platform/engine/engine.h"

namespace scenes::run {

class RunResults : public engine::Component {
 public:
  engine::Ref<CharacterScript> boat;
  int fish = 0, diamonds = 0;
  float distance = 0;  // metres down the river

  void OnFrame() override;
  // A run that moved and whose scene is gone.
  bool Finished() const { return started_ && !boat; }

 private:
  bool started_ = false;
};

class LastRunPanel : public engine::Component {
 public:
  engine::Obj panel;  // hidden until there is a record to show
  engine::Ref<engine::Label> fish, diamonds, distance;

  // Shows the finished run's record, if there is one, and lets it go.
  void OnFirstFrame() override;
};

}  // namespace scenes::run
