/*
 * Rebuilds the rig's position from the boat's every frame, so the boat's turning does not swing
 * the view.
 */
#include "game/run/CameraFollowing.h"

void CameraFollowing::OnFrame() {
  engine::Guarded([&] {
    engine::Vec3 p = CharacterPlayer.Position();
    Object().SetPosition({p.x + AddIt - 0.8f, p.y + 0.31300002f, p.z + 1.3f});
  });
}
