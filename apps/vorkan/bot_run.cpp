// The "run" bot: plays one whole single-player run headless, from the start
// button to the scene reload, steering with the autopilot, and prints one
// summary line.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/vorkan/autopilot.h"
#include "apps/vorkan/bots.h"
#include "game/run/vorkan_script.h"
#include "game/scenes/run_scene.h"
#include "game/scenes/scenes.h"
#include "game/shell/PlayerSet.h"

namespace app {

namespace {

constexpr double kMaxRunSeconds = 30 * 60;  // a run that lasts longer ends as "timeout"
constexpr double kMaxMenuSeconds = 15;      // the longest wait for the start button
int chosen_mode = -1;                        // --mode: the control mode to store first

void AddRunFlags(CLI::App& sub) {
  sub.add_option("--mode", chosen_mode, "control mode to store before the run: 0 dynamic joystick, 1 buttons, 2 fixed joystick")
      ->check(CLI::Range(0, 5));
}

int SinglePlayerIndex() {
  engine::World probe;
  scenes::RegisterAll(probe);
  return probe.GetScenes().IndexOf(scenes::kSinglePlayerScene);
}

// What ended the run, read from what hit the boat.
std::string EndCause(const scenes::run::RunObjects& run) {
  if (run.boat->roadblock) return "roadblock";  // a rock under the surface
  engine::Obj by = run.boat->HitBy();
  if (!by) return "side";
  return by.GetComponent<vorkan_script>() ? "creature" : "roadblock";
}

// The topmost widget under the centre of `button`, as a tap would find it.
engine::Obj TopWidgetAt(engine::World& world, engine::Obj button) {
  if (!button || !button.IsShownInHierarchy()) return {};
  engine::Vec2 at = button.Require<engine::Widget>().Center();
  engine::Obj top;
  std::uint64_t top_order = 0;
  for (const auto& w : world.FindComponents<engine::Widget>()) {
    if (!w->raycast_target || !w->Contains(at)) continue;
    std::uint64_t order = world.ObjectOrder(w->Object().Id());
    if (!top || order > top_order) {
      top = w->Object();
      top_order = order;
    }
  }
  return top;
}

// What keeps a tap from reaching `button`, for the failure line.
std::string WhatCovers(engine::World& world, engine::Obj button) {
  if (!button) return "no start button";
  if (!button.IsShownInHierarchy()) return "the start button is hidden";
  engine::Obj top = TopWidgetAt(world, button);
  if (!top) return "nothing under it";
  std::string path = top.Name();
  for (engine::Obj p = top.Parent(); p; p = p.Parent()) path = p.Name() + "/" + path;
  return top == button ? "it was tapped" : "covered by " + path;
}

int RunBot(const GameOptions& given) {
  GameOptions options = given;
  options.quiet = true;
  options.start_scene = SinglePlayerIndex();
  Game game(options);
  engine::World& world = game.World();
  if (chosen_mode >= 0) world.GetSettings().SetInt("Mode", chosen_mode);
  const double frame = 1.0 / options.fps;

  scenes::run::RunObjects run = scenes::run::FindRunObjects(world);
  if (!run.boat || !run.op) {
    std::fprintf(stderr, "run: the scene has no run\n");
    return 1;
  }
  if (options.rewarded_ready) run.op->Ad_rewoarded_Ready = true;  // the bot stands in for the ad network
  game.Run(0.5);  // the menu settles

  Autopilot pilot(world, world.GetSettings().GetInt("Mode"));
  // Like a player, wait until the start button can be reached (the menu's
  // loading overlay covers it for a while), then tap it.
  engine::Obj start_button = run.Part(scenes::run::kStartButton);
  world.RunUntil([&] { return TopWidgetAt(world, start_button) == start_button; }, kMaxMenuSeconds, options.fps);
  world.GetInput().Tap(start_button);
  if (!world.RunUntil([] { return PlayerSet::GameStart; }, 2, options.fps)) {
    std::fprintf(stderr, "run: the start button did not start the run (%s)\n", WhatCovers(world, run.Part(scenes::run::kStartButton)).c_str());
    for (const auto& e : world.GetLog().Entries()) std::fprintf(stderr, "  log: %s\n", e.text.c_str());
    return 1;
  }

  const double start_time = world.GetTime().time;
  const float start_z = run.character.Position().z;
  double end_time = start_time;
  float end_z = start_z;
  int fish = 0, diamonds = 0, harpoons = 0, revives = 0;
  std::string end = "timeout";
  bool moving = true, offered = false;
  while (world.GetTime().time - start_time < kMaxRunSeconds) {
    pilot.Update();
    world.Step(frame);
    if (!run.op) break;  // the scene was reloaded: the run is over
    fish = run.boat->FishColecte;
    diamonds = run.boat->DiomundColecte;
    harpoons = run.boat->HarpTakeEffect->Restarts();
    if (moving && !PlayerSet::GameStart) {
      moving = false;
      end = EndCause(run);
      end_time = world.GetTime().time;
      end_z = run.character.Position().z;
    } else if (!moving && PlayerSet::GameStart) {
      moving = true;
      offered = false;
    }
    engine::Obj window = run.Part(scenes::run::kReviveWindow);
    if (!moving && window.IsShown() && !offered) {
      offered = true;
      bool revive = options.rewarded_ready && revives == 0;
      world.GetInput().Tap(window.Child(revive ? scenes::run::kWatchAd : scenes::run::kDecline));
      if (revive) ++revives;
    }
  }
  if (moving) {
    end_time = world.GetTime().time;
    end_z = run.character ? run.character.Position().z : end_z;
  }
  if (std::getenv("RUNBOT_LOG")) for (const auto& e : world.GetLog().Entries()) std::fprintf(stderr, "  log: %s\n", e.text.c_str());
  std::printf("run: seconds=%.1f distance=%.1f fish=%d diamonds=%d harpoons=%d revives=%d end=%s\n",
              end_time - start_time, end_z - start_z, fish, diamonds, harpoons, revives, end.c_str());
  return 0;
}

BotRegistration reg{{"run", "plays one whole single-player run with the autopilot", AddRunFlags, RunBot}};

}  // namespace

}  // namespace app
