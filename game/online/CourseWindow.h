#pragma once
// The race's course is laid whole, but only the water near the racers is
// live: a segment shows (and its volumes, animals and pickups run) while a
// racer is within reach of it, so a frame costs what a run's frame does
// however long the course is.

#include <vector>

#include "platform/engine/engine.h"

class OnlineOpritions;

class CourseWindow : public engine::Component {
 public:
  std::vector<engine::Obj> Segments;  // along z, each from its own origin
  engine::Ref<OnlineOpritions> Op;    // whose racers the water is live around
  float SegmentLength = 31.1f;
  float Behind = 40, Ahead = 75;  // live reach behind and ahead of a racer

  void OnFirstFrame() override { Refresh(); }
  void OnFrame() override;

 private:
  void Refresh();
  double next_at_ = 0;
};
