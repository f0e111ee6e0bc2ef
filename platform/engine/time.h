#pragma once
// Game time. The frame time is the real frame time (capped) times the time
// scale; a time scale of 0 stops physics steps and every wait in game time.

#include <cstdint>

namespace engine {

struct Time {
  double time = 0;              // game seconds since the world started
  double delta = 0;             // this frame's game time (the step time inside a physics step)
  double unscaled_delta = 0;    // this frame's real time, capped
  double real_time = 0;         // real seconds since the world started
  double scale = 1;             // game time scale
  double fixed_step = 0.02;     // game seconds per physics step
  double max_delta = 1.0 / 3;   // longest real frame time taken into account
  std::uint64_t frame = 0;      // frames stepped so far
  bool in_physics_step = false;

  // The frame time as components read it (float, like positions).
  float DeltaTime() const { return static_cast<float>(delta); }
};

}  // namespace engine
