#include "game/scenes/run/run_config.h"
#include "game/scenes/run/run_results.h"
#include "game/scenes/run/run_scene.h"
#include "game/scenes/run/run_segments.h"
#include "game/scenes/single_player.h"
#include "game/scenes/ui_builder.h"
#include "game/shell/destroy_after.h"

namespace scenes {

namespace cfg = scenes::run_config;

namespace {

constexpr int kStartSegmentSeconds = 20;  // of the run's moving; far behind the boat by then
}  // namespace

void BuildRunContent(engine::World& world, SinglePlayerScene& scene) {
  run::RunHud hud = run::BuildRunHud(world, scene.canvas);

  engine::Obj op_object = world.CreateObject("Op");
  scene.op = op_object.AddComponent<opritions>([&](opritions& o) {
    o.point = cfg::kPoint;
    o.forwording = true;
    o.VorkanSpeed = cfg::kVorkanSpeed;
    o.BuffaloSpeed = cfg::kBuffaloSpeed;
    o.Environments = run::SegmentTemplates();
    o.UI = hud.root.GetComponent<engine::Animator>();
    o.UI_Arrow = hud.arrows.GetComponent<engine::Animator>();
    o.puase_animation = hud.pause_window.GetComponent<engine::Animator>();
    o.DynamicJoistick = hud.dynamic_joystick;
    o.FixedJoistick = hud.fixed_joystick;
  });

  auto boat = run::BuildBoat(world, hud, scene.op);
  scene.boat = boat;
  scene.character = boat->Object();
  auto camera_animator = run::BuildCameraRig(world, scene.character, cfg::kCameraAddIt);
  scene.op->Player = scene.character;
  scene.op->Camera = camera_animator;
  scene.op->Frog = world.CreateObject("Frog").AddComponent<engine::Animator>();
  boat->CameraAnimaton = camera_animator;
  run::WireRunHud(hud, scene.op, boat);
  // What the run earns goes on to the menu after the reload.
  world.CreateObject("RunResults").AddComponent<run::RunResults>([&](run::RunResults& r) { r.boat = boat; });

  // The boat starts on calm water; its trigger lays the first segment ahead.
  // The start segment is no segment of the run manager's list, so it goes by
  // itself once the run has left it far behind.
  engine::Obj start = world.Spawn(run::StartSegment(), {0, 0, 0});
  start.AddComponent<destroy_after>([&](destroy_after& d) {
    d.times = kStartSegmentSeconds;
    d.Op = scene.op;
  });
}

}  // namespace scenes
