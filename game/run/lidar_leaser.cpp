/*
 * Casts one ray per frame and stores what it finds; with nothing in range, dis becomes the full 6
 * units.
 */
#include "game/run/lidar_leaser.h"

namespace {
constexpr float kRange = 6;
}

void lidar_leaser::OnFrame() {
  engine::Guarded([&] { _t.SetRotation(engine::Quat::Identity()); });
  engine::Obj self = Object();
  auto hit = GetWorld().GetPhysics().Raycast(self.Position(), self.Forward(), kRange);
  if (!hit) {
    dis = kRange;
    return;
  }
  // Any other object in the way leaves the previous measurement standing.
  if (hit->object.CompareTag("Player")) {
    roadblock = hit->object;
    dis = hit->distance;
    postionhit = hit->point;
  }
}
