/*
 * Builds the follower rig and hangs the camera under it, so the view moves with the rig while
 * `CameraFollowing` works on the rig alone. The template passes an empty boat and a zero offset.
 */
#include "game/run/CameraFollowing.h"
#include "game/scenes/run/run_scene.h"

namespace scenes::run {

engine::Ref<engine::Animator> BuildCameraRig(engine::World& world, engine::Obj boat, float add_it) {
  engine::Obj rig = world.CreateObject("CameraRig");
  auto animator = rig.AddComponent<engine::Animator>();
  rig.AddComponent<CameraFollowing>([&](CameraFollowing& c) {
    c.CharacterPlayer = boat;
    c.AddIt = add_it;
    c.CameraAnimator = animator;
  });
  engine::Obj camera = world.CreateObject("Main Camera", rig);
  // Relative to the rig: the view's centre line meets the rig's height about 3.6 ahead (2.6 / tan
  // 16 = 9.1, less 5.5).
  camera.SetLocalPosition({0, 2.6f, -5.5f});
  camera.SetLocalRotation(engine::Quat::Euler(16, 0, 0));
  camera.AddComponent<engine::Camera>();
  return animator;
}

engine::Template CameraRigTemplate() {
  return {"CameraRig", [](engine::World& world) {
            auto animator = BuildCameraRig(world, {}, 0);
            return animator->Object();
          }};
}

}  // namespace scenes::run
