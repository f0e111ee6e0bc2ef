/*
 * Compares each segment's stretch of z with a reach around each racer, four times a second, and
 * shows or hides the segment to match.
 */
#include "game/online/CourseWindow.h"

#include "game/online/OnlineOpritions.h"

namespace {
constexpr double kEvery = 0.25;  // seconds of game time between looks
}  // namespace

void CourseWindow::OnFrame() {
  if (GetTime().time < next_at_) return;
  next_at_ = GetTime().time + kEvery;
  Refresh();
}

void CourseWindow::Refresh() {
  std::vector<float> racers;
  if (Op) {
    if (Op->_me_player) racers.push_back(Op->_me_player.Position().z);
    if (Op->_anemy_player) racers.push_back(Op->_anemy_player.Position().z);
  }
  if (racers.empty()) racers.push_back(0);  // before the racers come: the start
  for (engine::Obj segment : Segments) {
    if (!segment) continue;
    const float start = segment.Position().z, end = start + SegmentLength;
    bool near = false;
    // With the default lengths, a racer at z 100 keeps segments starting from 28.9 to 175 live.
    for (float z : racers) near = near || (end >= z - Behind && start <= z + Ahead);
    if (segment.IsShown() != near) segment.SetShown(near);
  }
}
