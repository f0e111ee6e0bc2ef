#pragma once
// How a driver steps a world: frames of 1/fps s of game time, one after
// another at once (tests on in-memory services), or each also lasting its
// length on the wall clock (bots against a real server, which answers in real
// time).

namespace drive {

struct Pace {
  double fps = 60;         // frames per second of game time
  bool real_time = false;  // each frame also waits its length on the wall clock

  static Pace RealTime(double fps) { return {fps, true}; }
  static Pace Instant(double fps = 60) { return {fps, false}; }
};

}  // namespace drive
