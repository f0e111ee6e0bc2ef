#pragma once
// A single-player run kept moving however long it is played, for
// measurements: the boat's dispatch and keel are switched off and a rewarded
// ad always stands ready, so a creature's strike is revived at once; every
// frame is a moving-run frame and the river keeps being laid and cleared ahead.

#include "game/scenes/run/run_scene.h"
#include "platform/engine/engine.h"

namespace drive {

class MovingRun {
 public:
  // The menu of "SinglePlayer" in control mode `mode`, its start button
  // tapped, and `warm_up_frames` frames played.
  explicit MovingRun(int mode, int warm_up_frames = 300);
  ~MovingRun();
  MovingRun(const MovingRun&) = delete;
  MovingRun& operator=(const MovingRun&) = delete;

  // One frame of 1/60 s; a strike is revived at once.
  void Frame();

  engine::World world{engine::WorldOptions{.seed = 3}};
  scenes::run::RunObjects run;
};

}  // namespace drive
